#pragma once

#include <string_view>

namespace qv {

// The deepest nesting of arrays and objects any JSON text we read may have.
// Our documents nest a few levels; a deeper text is refused before it is
// parsed, since writing or walking it recurses once per level.
inline constexpr int kMaxJsonDepth = 128;

// True when no array or object in `text` lies deeper than `maxDepth` levels.
// Brackets inside strings do not count; the text need not be valid JSON (the
// parser judges that).
constexpr bool jsonDepthWithin(std::string_view text, int maxDepth = kMaxJsonDepth)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

} // namespace qv
