// A typed dictionary with no key table and no fixed names: the typed access
// by key over any dictionary, for the dictionaries (ICC profile streams,
// output intents) whose own classes the library does not build yet.
#pragma once

#include "Typified/TypifiedItem.h"

namespace Quillon {

class QUILLON_API CPlainTypifiedItem final : public AutoTypified::CTypifiedItemBase<AutoTypified::ITypifiedItem> {
public:
    CPlainTypifiedItem() = default;

private:
    ~CPlainTypifiedItem() override = default;
};

} // namespace Quillon
