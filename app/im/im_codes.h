#pragma once

// Result codes of the IM send and login operations.
namespace ImCode {
inline constexpr int Accepted = 0;
inline constexpr int Offline = 1;         // nothing was sent: no open link or no login
inline constexpr int SendException = 2;   // the send could not be built (no current login)
inline constexpr int WriteFailed = 3;     // writing the frame failed
inline constexpr int LeftGroup = 4;       // nothing was sent: the user is no longer a member of the group
inline constexpr int ConnectFailed = 202; // no connect attempt could be started
inline constexpr int NotInitialised = 203;
inline constexpr int LoginTimeout = -1;   // no login answer in time
} // namespace ImCode

// Error codes of the error response (type 52) with which the server refuses
// one data packet of the client; the response's "fp" names the packet.
namespace ImRefusal {
inline constexpr int BadMessage = 4400;      // unreadable, or naming another sender than the link's user
inline constexpr int NotAMember = 4403;      // a group message from someone who is not a member of it
inline constexpr int UnknownReceiver = 4404; // no such receiver
} // namespace ImRefusal
