#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A media server for tests and local development: the server on UDP port P, the
// audio relay on UDP P + 1 and the video relay on TCP P + 2, all on one loopback
// address. It logs accounts in (answering with their address records), answers
// keep-alives, answers address look-ups to the asker and notifies the looked-up
// account, passes call control on to the last address of the addressed account,
// and relays media between accounts logged in to the same relay.
// Plain C++ with one thread; every public member is thread-safe.
class LavFakeServer
{
public:
    struct Options
    {
        std::string ip = "127.0.0.9";
        uint16_t port = 0;      // 0: the first free P in a high range with P + 1 and P + 2 free as well
        std::string password;   // "" accepts the engine's default password
    };
    struct Address
    {
        std::string ip;
        uint16_t port = 0;
        std::string localIp;
        uint16_t localPort = 0;
    };

    LavFakeServer();
    explicit LavFakeServer(Options options);
    ~LavFakeServer();
    LavFakeServer(const LavFakeServer &) = delete;
    LavFakeServer &operator=(const LavFakeServer &) = delete;

    bool start();
    void stop();
    const std::string &ip() const { return m_options.ip; }
    uint16_t port() const { return m_port; }

    // --- scripting ------------------------------------------------------------------
    // The next `times` answers to a Login or HeartBeat on the server port carry status 4.
    void answerStatus4(int times);
    // While set, the relays answer nothing (neither logins nor keep-alives) and relay nothing.
    void setRelaysSilent(bool silent);
    // While set, media are not relayed (logins and keep-alives still are answered).
    void setRelayMediaBlocked(bool blocked);
    // Sends `packet` from the server port to the account's last address; false when unknown.
    bool sendToAccount(int64_t account, const std::vector<uint8_t> &packet);

    // --- observation ------------------------------------------------------------------
    int receivedCount(uint16_t cmd) const;         // on the server port
    int audioRelayCount(uint16_t cmd) const;
    int audioRelayKeepAlives() const;              // whole audio frames of encoded silence (all-zero payload)
    int audioRelayMediaFrames() const;             // audio frames that are not keep-alives, counted in one look
    int audioRelayShortFrames() const;             // audio frames shorter than header + 240 bytes
    int videoRelayCount(uint16_t cmd) const;
    int videoRelayConnections() const;             // accepted so far
    bool loggedIn(int64_t account) const;
    bool audioRelayLoggedIn(int64_t account) const;
    bool videoRelayLoggedIn(int64_t account) const;
    bool address(int64_t account, Address &out) const;

private:
    struct VideoClient
    {
        int fd = -1;
        std::vector<uint8_t> buffer;
        int64_t account = 0;
    };

    void run();
    void onServerPacket(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onAudioPacket(const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    void onVideoPacket(VideoClient &client, const uint8_t *data, size_t len);
    void readVideoClient(VideoClient &client);
    void sendUdp(int fd, const uint8_t *data, size_t len, const std::string &ip, uint16_t port);
    static void sendTcp(int fd, const uint8_t *data, size_t len);
    bool passwordOk(const std::string &password) const;

    Options m_options;
    uint16_t m_port = 0;
    int m_server = -1, m_audio = -1, m_video = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::atomic<bool> m_stop {false};
    mutable std::mutex m_mutex;
    std::map<int64_t, Address> m_accounts;         // server logins
    std::map<int64_t, Address> m_audioAccounts;    // audio relay logins
    std::vector<VideoClient> m_videoClients;
    std::map<uint16_t, int> m_serverCounts, m_audioCounts, m_videoCounts;
    int m_audioKeepAlives = 0;
    int m_audioShortFrames = 0;
    int m_videoConnections = 0;
    int m_status4 = 0;
    bool m_relaysSilent = false;
    bool m_relayMediaBlocked = false;
    uint16_t m_seq = 0;
};
