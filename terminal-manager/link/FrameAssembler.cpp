#include "terminal-manager/link/FrameAssembler.h"

#include "terminal-manager/link/FrameCodec.h"

namespace tavrin {

AssemblyStep AssembleByte(std::string& collected, std::uint8_t byte)
{
    if (byte == 0x00) {
        collected.assign(1, '\0');
        return AssemblyStep::Collecting;
    }
    if (collected.size() >= kMaxFrameBytes)
        return AssemblyStep::Overflow;
    if (collected.empty())
        return AssemblyStep::Collecting;
    collected += static_cast<char>(byte);
    return byte == 0xFF ? AssemblyStep::Complete : AssemblyStep::Collecting;
}

AssemblyStep FrameAssembler::push(std::uint8_t byte)
{
    if (m_finished) {
        m_collected.clear();
        m_finished = false;
    }
    AssemblyStep step = AssembleByte(m_collected, byte);
    if (step == AssemblyStep::Overflow) {
        ++m_overflows;
        m_collected.clear();
    }
    m_finished = step == AssemblyStep::Complete;
    return step;
}

std::vector<std::string> FrameAssembler::feed(std::string_view bytes)
{
    std::vector<std::string> frames;
    for (char c : bytes)
        if (push(static_cast<std::uint8_t>(c)) == AssemblyStep::Complete)
            frames.push_back(m_collected);
    return frames;
}

void FrameAssembler::reset()
{
    m_collected.clear();
    m_finished = false;
}

} // namespace tavrin
