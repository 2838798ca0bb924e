#include "terminal-manager/mail/ShortMessages.h"

#include "platform/text/Gbk.h"
#include "terminal-manager/mail/MessageDatabase.h"
#include "terminal-manager/net/MessageClient.h"

namespace tavrin {

SendOutcome SendShortMessages(const std::vector<std::string>& receivers, std::string_view text,
    MessageDatabase& database, const StationNotifier& notify)
{
    const std::string trimmed(platform::text::trimBlanks(text));
    if (trimmed.empty() || receivers.empty())
        return SendOutcome::NothingToSend;
    if (!database.StoreShortMessages(receivers, trimmed))
        return SendOutcome::Failed;
    for (const std::string& receiver : receivers)
        for (const std::string& computer : database.StationComputers(receiver))
            notify(computer, receiver);
    return SendOutcome::Stored;
}

bool SendToStationAddress(MessageClient& Msg, MessageDatabase& database, std::string_view senderName,
    std::string_view station, std::string_view text)
{
    const std::optional<std::string> address = database.StationAddress(std::string(station));
    if (!address || address->empty())
        return false;
    Msg.FromName = std::string(senderName);
    Msg.Host = *address;
    return Msg.send(text);
}

} // namespace tavrin
