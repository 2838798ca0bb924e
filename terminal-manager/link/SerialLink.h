#pragma once

// The serial ports of the base stations and the byte-level operations on them,
// in two families:
//  - per-port operations of the polling cycle (PortWrite, PortReadByte), on a port
//    handle copied out of its record; they only touch the line, and the polling
//    thread makes them without the table's lock, so nobody who takes the lock ever
//    waits for a line (RecordWrite is the record's side of a write, under the lock);
//  - single-port operations of the link test and the download (PurgeInput,
//    WriteFrame, ReadByte, ReadFrame, SendAndWait), on the polling thread's
//    SelectedHandle, which give way to other programs through the named event
//    "串口操作" (its PortEvent).
// Both families work on the polling thread's own ThreadLines and write through its
// PendingOutput, so no write waits for a line: what a line does not take at once
// waits for its port there.
// Ports are opened by their Windows-style names through the installed port opener
// (the port map beside the program unless a test installs fakes). Failures of the
// polling cycle go to the assertion log (unit MultCom_Operate); opening failures
// to the message sink. Runs on the polling thread except OpenAllPorts.

#include "terminal-manager/link/LinkRecords.h"
#include "terminal-manager/link/TerminalTable.h"
#include "terminal-manager/link/ThreadLines.h"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform::serial {
class Port;
class PortOpener;
} // namespace platform::serial

namespace tavrin {

// Name of the event that other programs reset to make the single-port operations
// stand aside (UTF-8; the file name of the event).
inline constexpr const char* kPortEventName = "串口操作";
// How long a single-port operation waits for PortEvent before skipping itself.
inline constexpr double kPortEventWaitMs = 5;
// More waiting input than this is thrown away unread.
inline constexpr std::size_t kMaxWaitingInput = 4096;

// (length + 8) / 900 * 1000 ms: 900 bytes a second with 8 bytes of allowance.
double TransmissionTime(std::size_t frameLength);

// The opener OpenPort uses; null restores the default (serial-ports.map beside
// the program, see platform/serial/PortNameMap.h).
void setPortOpener(platform::serial::PortOpener* opener);
platform::serial::PortOpener& portOpener();

// Creates (or opens) the lines' PortEvent as a manual-reset event, signalled when
// new. False when it cannot be made; the operations then never stand aside.
bool CreatePortEvent(ThreadLines& lines);
// The same in a given event folder (tests).
bool CreatePortEvent(ThreadLines& lines, const std::string& folder);
void ClosePortEvent(ThreadLines& lines);

// Opens and sets up (19200 8N1) one port; empty on failure, after the message box
// "打开通信端口(<name>)错误!" or "通信端口(<name>)设置错误!", title "提示".
PortHandle OpenPort(std::string_view name);
// Opens every port of the table; the boxes are shown without LinkLock.
void OpenAllPorts(TerminalTable& table);
// Takes the handles out of the table, then closes them. With the polling thread's
// lines (once the thread has ended), what they hold of the ports goes first: the
// selected port, the output waiting and the failures logged.
void CloseAllPorts(TerminalTable& table);
void CloseAllPorts(TerminalTable& table, ThreadLines& lines);

// The polling cycle's operations on one port's line; made without LinkLock. An empty
// handle (a port that did not open) writes and reads nothing. PortWrite hands the
// frame to the lines' PendingOutput, which writes what the line takes now and keeps
// the rest for the port; the frame is reported done there (LineOutput::TakeDone).
// portName names the port in the trace ("Tx" + portName). A failing line is logged
// once in the lines' Failures.
void PortWrite(ThreadLines& lines, const PortHandle& handle, std::string_view frame, std::string_view portName);
std::string PortReadByte(ThreadLines& lines, const PortHandle& handle);
// The record's side of a frame written at writtenAt (link clock, ms): the input
// collected so far is dropped, the frame kept for a repetition, and the answer
// wait runs from the end of its transmission. A frame lost on a failing line is
// timed like one sent: the cycle then moves on by its silence rules, as with a
// terminal that does not answer. Called holding the table's LinkLock.
void RecordWrite(TMComDcj& record, std::string_view frame, double writtenAt);

// The single-port operations on the lines' SelectedHandle; polling thread only,
// without LinkLock. WriteFrame returns once the line has taken the frame (after what
// the polling cycle left for it) or has failed it, so that its answer is read after
// it; a line that takes nothing fails it at the write limit, except while the lines'
// HoldWrites holds (the download): then it waits until the line takes the frame, the
// hold ends or the thread is stopped. TxEndTime is set again once the frame is out.
void PurgeInput(ThreadLines& lines);
void WriteFrame(ThreadLines& lines, std::string_view frame);
std::string ReadByte(ThreadLines& lines);
std::string ReadFrame(ThreadLines& lines);
// ReadFrame for the answer of terminal T: a whole frame of another terminal that
// comes first is a late answer to an earlier frame (the polling cycle's last poll, a
// try given up on), so it is traced and read past, with nothing purged behind it,
// and the wait goes on for T's (at most kMaxForeignFrames of them).
inline constexpr int kMaxForeignFrames = 4;
std::string ReadFrameFrom(ThreadLines& lines, std::uint8_t T);
// Input already waiting when the frame is written is no answer to it and is purged
// first; the answers are read with ReadFrameFrom.
bool SendAndWait(ThreadLines& lines, std::string_view frame, int tries);

// The lines' SelectedHandle := the Handle of the last port of the table whose
// PortName equals name without regard to ASCII case; empty when none does. Takes
// LinkLock.
void SelectPort(TerminalTable& table, ThreadLines& lines, std::string_view name);

// Blocks until one of the open ports has input waiting, fails, or has room for the
// output it has waiting in the lines' PendingOutput, or timeoutMs has passed; for the polling
// thread's idle pass instead of a fixed sleep. Input is waited for only on a port with
// terminals whose line has no output waiting (the cycle reads no other), room only on
// a port with output waiting; a port in `leftOut` is not waited on at all. Takes
// LinkLock briefly to copy the handles, so the caller must not hold it. Without a port
// to wait on it sleeps the time on the link clock. False when it timed out. A readable
// `wakeDescriptor` (the thread queue's quit descriptor) ends the wait early, as a
// time-out. With `readyPorts`, it is filled with one entry a port of the table (by
// index): true for a port that had input waiting, room for its output or had failed
// when the wait ended; all false after a time-out.
bool WaitForAnyInput(TerminalTable& table, ThreadLines& lines, double timeoutMs, int wakeDescriptor = -1,
    std::vector<bool>* readyPorts = nullptr, const std::set<const platform::serial::Port*>* leftOut = nullptr);

} // namespace tavrin
