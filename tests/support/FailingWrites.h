#pragma once

// A disk without room, for a process that cannot mount one (SmallDisk.h): from the
// call on, every write of the process to a file fails with ENOSPC, as the kernel
// answers on a full disk (write, pwrite, writev, fallocate, copy_file_range,
// sendfile), except to standard output and error and to one descriptor spared for
// reporting. Reads, file creation, renames and writes into mapped memory go on. A
// seccomp filter: it cannot be undone, so it is for a child process that ends after
// its step. False when the kernel or the machine's architecture does not offer it.
//
// Under AddressSanitizer plain write() is left alone: the sanitizer's runtime probes
// memory by writing it into a pipe of its own (when a thread starts, for one), and a
// filter cannot tell a pipe from a file. SQLite writes with pwrite and the server
// copies with copy_file_range, so the steps still meet a full disk.

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cerrno>
#include <cstddef>
#include <vector>

namespace testsupport {

inline bool failWritesWithNoSpace(int spared)
{
#if defined(__x86_64__)
    constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    struct Call {
        long number;
        int fdArgument; // which argument names the file written
    };
#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sparePlainWrites = true;
#else
    constexpr bool sparePlainWrites = false;
#endif
    std::vector<Call> writes = {{SYS_pwrite64, 0}, {SYS_writev, 0}, {SYS_pwritev, 0}, {SYS_pwritev2, 0},
        {SYS_fallocate, 0}, {SYS_copy_file_range, 2}, {SYS_sendfile, 0}};
    if (!sparePlainWrites)
        writes.push_back({SYS_write, 0});
    std::vector<sock_filter> filter = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (const Call& call : writes) {
        // Not this call: past the five that follow, with the call's number still loaded.
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(call.number), 0, 5));
        // The low half of the descriptor argument (both architectures are little-endian).
        filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
            static_cast<unsigned>(offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(call.fdArgument))));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 3, 0, 2));
        filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(spared), 1, 0));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSPC & SECCOMP_RET_DATA)));
        filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    }
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace testsupport
