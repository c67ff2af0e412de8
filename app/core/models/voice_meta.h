#pragma once

#include <QString>

// A voice message's content is its file name: the duration in milliseconds,
// an underscore and the rest of the name ("2500_ab12.amr").
struct VoiceMeta
{
    QString fileName;
    int seconds = 0;

    static VoiceMeta tryParse(const QString &content);
};
