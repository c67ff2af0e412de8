// The lenient JSON readers: parse any text (the document compared with the
// library parser's), then read every value with every reader and write the
// document back.

#include "fuzz_input.h"

#include "app/core/json/json.h"
#include "platform/json_depth.h"

namespace fuzz_json_readers {

void readAll(const Json &v)
{
    (void)qv::json::toOptText(v);
    (void)qv::json::toOptInt(v);
    (void)qv::json::toOptDouble(v);
    (void)qv::json::toOptBool(v);
    if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it) {
            (void)qv::json::text(v, {it.key()});
            (void)qv::json::optInteger(v, {it.key()});
            readAll(it.value());
        }
    } else if (v.is_array()) {
        for (const Json &el : v)
            readAll(el);
    }
}

QV_FUZZ_TARGET(json_readers)
{
    const auto doc = qv::json::parse(qv::fuzz::bytes(data, size));
    // The document is the one the library's own parser builds (ours indexes
    // the keys of large objects).
    const Json theirs = Json::parse(data, data + size, nullptr, false);
    if (doc ? (theirs.is_discarded() || !(*doc == theirs)) : (!theirs.is_discarded() && qv::jsonDepthWithin({reinterpret_cast<const char *>(data), size})))
        __builtin_trap();
    if (!doc)
        return 0;
    readAll(*doc);
    // What we write parses again.
    if (!qv::json::parse(qv::json::dump(*doc)))
        __builtin_trap();
    return 0;
}

} // namespace fuzz_json_readers
