#pragma once

#include <QString>

#include <optional>

// A location message. The content also carries "longitude" and "latitude",
// which are not kept here.
struct LocationMeta
{
    std::optional<QString> locationTitle;
    std::optional<QString> locationContent;
    std::optional<QString> prewviewImgFileName; // the server's spelling

    static LocationMeta tryParse(const QString &content);
};
