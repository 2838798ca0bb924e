#pragma once

namespace quillet {

// The FTP object. quillet carries the type for its global `uo_filesize` and never
// creates one, so the global stays empty for the whole run. The transfers themselves
// are not built yet.
class n_ftp_size {
public:
    n_ftp_size() = default;
    n_ftp_size(const n_ftp_size&) = delete;
    n_ftp_size& operator=(const n_ftp_size&) = delete;
};

} // namespace quillet
