#pragma once

#include "app/core/json/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// Results of the partner account service's calls.

struct HalventoLoginResult
{
    bool success = false;
    std::optional<QString> message;      // on failure
    std::optional<QString> accessToken;  // on success
    std::optional<QString> refreshToken; // on success
};

struct HalventoSendCodeResult
{
    bool success = false;
    std::optional<QString> message; // on failure
    int cooldown = 60;              // seconds
};

enum class HalventoReferralBindFailure { notFound, invalid, alreadyBound, network, unknown };

struct HalventoBindReferralResult
{
    bool success = false;
    bool alreadyBound = false;
    std::optional<HalventoReferralBindFailure> failure;
    std::optional<QString> message;
    QString referrerId;
    std::optional<qint64> referralAt; // ms
};

// The partner account's profile; each field from its camel-case key, else its
// snake-case key.
struct HalventoProfile
{
    QString userId;
    QString username;
    QString nickname;
    QString avatar;
    QString email;
    QString phone;
    QStringList roles;
    QString activeRole;
    std::optional<qint64> createdAt;   // ms
    std::optional<qint64> lastLoginAt; // ms
    QString evmAddress;
    bool hasPassword = false;
    QString referralCode;
    QString referrerId;
    std::optional<qint64> referralAt; // ms, only when > 0

    bool operator==(const HalventoProfile &) const = default;
    bool hasReferrer() const { return !referrerId.isEmpty(); }

    // The profile in `reply` itself (when it holds a user id) or in its "data"
    // object; none without a non-empty user id.
    static std::optional<HalventoProfile> tryParse(const Json &reply);
    static HalventoProfile fromJson(const Json &object);
    // All fifteen fields under their camel-case keys, in order.
    Json toJson() const;
};

// Which sign-in entries the IM server offers.
struct LoginEntryConfig
{
    bool ok = false; // the answer could be used
    bool quorvexEnabled = false;
    bool halventoEnabled = false;

    bool operator==(const LoginEntryConfig &) const = default;
    static LoginEntryConfig unknown() { return {}; }
    // From the probe's HTTP status and decoded body (none when it did not parse).
    static LoginEntryConfig fromHttp(int status, const std::optional<Json> &json);
};
