#pragma once

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/records/option_records.h"

class DoToast;

// The box "option_list" of the former option area: one manager per engine,
// opened on first use. In a window without box storage it has no box: add()
// does nothing and clear() has nothing to clear.
class OptionLitsManager
{
public:
    static constexpr QStringView kBoxName = u"option_list";

    static OptionLitsManager &getInstance(BoxEngine &engine) { return engine.instance<OptionLitsManager>(); }

    // Failures are printed to the debug console and swallowed.
    void add(const QString &key, const OptionInfo &info);
    // Empties the box; on failure shows "❌ 清除失败: " and the error through
    // `toast` (when given) and returns false.
    bool clear(DoToast *toast = nullptr);

    Box *box() const { return m_box; }

private:
    friend class BoxEngine;
    explicit OptionLitsManager(BoxEngine &engine);
    Box *m_box;
};
