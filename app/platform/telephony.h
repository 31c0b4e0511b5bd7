#pragma once

#include <QString>

#include <memory>
#include <optional>

// Results of a request to dial, as the system's telephony gives them.
namespace TapiResult {
enum : int {
    Success = 0,
    NoRequestRecipient = -2,  // no dialling application is running and none could be started
    RequestQueueFull = -3,
    InvalidDestAddress = -4,
};
}

// Hands a number to the dialling application that the system has registered.
class TelephonyService
{
public:
    virtual ~TelephonyService() = default;
    // No value when the system has no telephony to ask at all.
    virtual std::optional<int> requestMakeCall(const QString &destAddress) = 0;
};

// The desktop's handler of tel: links. The number goes out as one tel: URL, percent-encoded,
// started without a shell; a number that a tel: URL cannot carry is refused unseen.
class DesktopTelephony : public TelephonyService
{
public:
    std::optional<int> requestMakeCall(const QString &destAddress) override;
};

// The tel: URL for a number, or the empty text when it is no telephone number: digits with
// the visual separators "-", ".", "(", ")" and blanks, and a leading "+"; then perhaps an
// extension ("x12", "ext 12", "ext. 12", "#12"), which the URL carries as ";ext=12".
QString TelephoneUrl(const QString &number);

// Replaces the service and returns the one it replaced.
std::unique_ptr<TelephonyService> InstallTelephonyService(std::unique_ptr<TelephonyService> service);
TelephonyService &Telephony();

// The system's request to dial, through the installed service. A tel: URL carries the number
// only: there is no application name, called party or comment to pass.
std::optional<int> tapiRequestMakeCall(const QString &destAddress);
