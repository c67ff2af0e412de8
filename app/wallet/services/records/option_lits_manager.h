#pragma once

#include "app/wallet/services/hive/box_engine.h"
#include "app/wallet/services/records/option_records.h"

namespace qv::wallet {

// The box "option_list" of the former option area: one manager per engine; its
// box is opened on the first call once the engine has box storage. In a window
// without box storage it has no box: add() does nothing and clear() has nothing
// to clear.
class OptionLitsManager
{
public:
    static constexpr QStringView kBoxName = u"option_list";

    static OptionLitsManager &getInstance(BoxEngine &engine) { return engine.instance<OptionLitsManager>(); }

    // Failures are printed to the debug console and swallowed.
    void add(const QString &key, const OptionInfo &info);
    // Empties the box; fails with the error when it could not (the caller
    // tells the user).
    Status clear();

    // The box, opened now if the engine has box storage; null otherwise.
    Box *box() const;

private:
    friend class BoxEngine;
    explicit OptionLitsManager(BoxEngine &engine) : m_engine(engine) {}

    BoxEngine &m_engine;
    mutable Box *m_box = nullptr;
};

} // namespace qv::wallet
