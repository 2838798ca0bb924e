#include "dish-serving/connectivity/uo_pbcomm.h"

#include "dish-serving/connectivity/CommDcb.h"
#include "dish-serving/connectivity/CommErrors.h"
#include "dish-serving/startup/DefaultDbPass.h"

#include "platform/serial/MappedPortOpener.h"
#include "window-platform/gui/MessageBoxes.h"

namespace quillet {
namespace {

constexpr const char* kBoxTitle = "错误";

// The serial-ports.map beside the program, read at each open.
class BesideTheProgram final : public platform::serial::PortOpener {
public:
    std::unique_ptr<platform::serial::Port> open(std::string_view portName, platform::error::Error* error) override
    {
        return platform::serial::MappedPortOpener(programFolder()).open(portName, error);
    }
};

// "\\.\COM12" is how Windows names a port beyond COM9; the map knows it as "COM12".
std::string_view withoutDevicePrefix(std::string_view name)
{
    constexpr std::string_view prefix = "\\\\.\\";
    if (name.substr(0, prefix.size()) == prefix)
        name.remove_prefix(prefix.size());
    return name;
}

// The layer's reads never wait, so the one record it can honour is the one that asks
// for exactly that.
bool SetCommTimeouts(platform::serial::Port&, const commtimeouts& timeouts)
{
    return timeouts.readintervaltimeout == 0xFFFFFFFFu && timeouts.readtotaltimeoutmultiplier == 0
        && timeouts.readtotaltimeoutconstant == 0;
}

} // namespace

uo_pbcomm::uo_pbcomm()
    : uo_pbcomm(std::make_unique<BesideTheProgram>(), Polling::Threaded)
{
}

uo_pbcomm::uo_pbcomm(platform::serial::PortOpener& opener, Polling polling)
    : m_opener(opener)
{
    if (polling == Polling::ByHand)
        return;
    uo_thread_pbcomm = std::make_unique<uo_thread>();
    uo_thread_pbcomm->of_setparent(this);
    uo_thread_pbcomm->post([poller = uo_thread_pbcomm.get()] { poller->of_start(); });
}

uo_pbcomm::uo_pbcomm(std::unique_ptr<platform::serial::PortOpener> opener, Polling polling)
    : uo_pbcomm(*opener, polling)
{
    m_ownOpener = std::move(opener);
}

uo_pbcomm::~uo_pbcomm()
{
    uo_thread_pbcomm.reset();
    of_close();
}

void uo_pbcomm::showError(const std::string& text)
{
    wp::messageBox(kBoxTitle, text, wp::Icon::StopSign, wp::Buttons::OK);
}

bool uo_pbcomm::of_open(std::string_view ls_com, std::string_view ls_commset)
{
    std::string failure;
    {
        std::lock_guard lock(ib_lock);
        if (m_portopen) {
            failure = "端口已处于打开状态";
        } else {
            m_portopen = true;
            std::int32_t code = 0;
            std::unique_ptr<platform::serial::Port> port = openPortForCode(m_opener, withoutDevicePrefix(ls_com), code);
            if (!port) {
                failure = "无法打开" + std::string(ls_com) + " #" + std::to_string(code);
            } else if (std::optional<dcb> settings = BuildCommDCBA(ls_commset); !settings) {
                failure = "无法创建DCB #" + std::to_string(kErrorInvalidParameter);
            } else if (!port->setLineSettings(*settings)) {
                failure = "无法设置串口" + std::string(ls_com) + " #" + std::to_string(lastFailureCode(*port));
            } else {
                commtimeouts timeouts;
                timeouts.readintervaltimeout = 0xFFFFFFFFu;
                SetCommTimeouts(*port, timeouts);
                iu_file = std::move(port);
                m_commerror = 0;
                return true;
            }
            // The port (when it was opened) closes here, and is free again.
            m_portopen = false;
        }
    }
    showError(failure);
    return false;
}

bool uo_pbcomm::of_open() { return of_open(commport, commsettings); }

bool uo_pbcomm::of_close()
{
    std::lock_guard lock(ib_lock);
    if (m_portopen) {
        iu_file.reset();
        m_portopen = false;
    }
    return false;
}

std::string uo_pbcomm::of_read()
{
    std::string taken;
    {
        std::lock_guard lock(ib_lock);
        if (m_portopen) {
            taken.swap(m_input);
            return taken;
        }
    }
    showError("端口未打开");
    return taken;
}

std::int32_t uo_pbcomm::of_send(std::string_view ls_send)
{
    {
        std::lock_guard lock(ib_lock);
        if (m_portopen) {
            m_output.append(ls_send);
            return static_cast<std::int32_t>(m_output.size());
        }
    }
    showError("端口未打开");
    return 0;
}

void uo_pbcomm::of_setparent(PortOwner* uo_args)
{
    std::lock_guard lock(m_ownerLock);
    iuo_args = uo_args;
}

void uo_pbcomm::ue_thread()
{
    bool arrived = false;
    {
        std::unique_lock lock(ib_lock, std::try_to_lock);
        if (!lock.owns_lock() || m_commerror != 0 || !m_portopen || !iu_file)
            return;
        // One look at the line first: an idle line costs the poll a single system call.
        char buffer[kReadChunk];
        std::optional<std::size_t> n = 0;
        platform::serial::WaitResult waiting = iu_file->waitReadable(0);
        if (waiting == platform::serial::WaitResult::Readable)
            n = iu_file->read(buffer, sizeof buffer);
        else if (waiting == platform::serial::WaitResult::Failed)
            n = std::nullopt;
        if (!n) {
            m_commerror = lastFailureCode(*iu_file);
        } else if (*n > 0) {
            m_input.append(buffer, *n);
            arrived = true;
        }
        if (!m_output.empty()) {
            std::optional<std::size_t> written = iu_file->writeSome(m_output);
            if (!written)
                m_commerror = lastFailureCode(*iu_file);
            else
                m_output.erase(0, *written);
        }
    }
    if (arrived) {
        std::lock_guard lock(m_ownerLock);
        if (iuo_args)
            iuo_args->post([owner = iuo_args] { owner->ue_recieved(); });
    }
}

std::string uo_pbcomm::input() const
{
    std::lock_guard lock(ib_lock);
    return m_input;
}

std::string uo_pbcomm::output() const
{
    std::lock_guard lock(ib_lock);
    return m_output;
}

bool uo_pbcomm::portopen() const
{
    std::lock_guard lock(ib_lock);
    return m_portopen;
}

std::int32_t uo_pbcomm::inputlen() const
{
    std::lock_guard lock(ib_lock);
    return static_cast<std::int32_t>(m_input.size());
}

std::int32_t uo_pbcomm::outputlen() const
{
    std::lock_guard lock(ib_lock);
    return static_cast<std::int32_t>(m_output.size());
}

std::int32_t uo_pbcomm::commerror() const
{
    std::lock_guard lock(ib_lock);
    return m_commerror;
}

} // namespace quillet
