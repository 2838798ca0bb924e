#pragma once

// Turns a port's byte stream into frames by the rules both receivers share:
// 0x00 starts a new frame (dropping what was collected), other bytes before a
// start are dropped, 0xFF completes the frame, and a byte arriving while 201
// bytes are already collected ends the attempt unappended (Overflow). Pure:
// bytes in, frames out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

enum class AssemblyStep {
    Collecting, // the byte was taken (or dropped) and the frame goes on
    Complete, // the byte was 0xFF and completed the frame
    Overflow, // 201 bytes were collected already; the byte was not appended
};

// One byte applied to the bytes collected so far (a port's RxBuffer).
AssemblyStep AssembleByte(std::string& collected, std::uint8_t byte);

class FrameAssembler {
public:
    // Feeds bytes in; gives the frames completed by them, in order. After a frame
    // completes or overflows, collection starts afresh.
    std::vector<std::string> feed(std::string_view bytes);
    AssemblyStep push(std::uint8_t byte);

    // Bytes of the frame being collected (or the one just completed by push()).
    const std::string& collected() const { return m_collected; }
    int overflows() const { return m_overflows; }
    void reset();

private:
    std::string m_collected;
    bool m_finished = false;
    int m_overflows = 0;
};

} // namespace tavrin
