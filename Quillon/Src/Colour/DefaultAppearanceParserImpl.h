// The default-appearance parser ("Quillon.IDefaultAppearanceParser"): a DA
// string is parsed as content into operator items, and a record is written
// by building a content and handing it to the content writer.
#pragma once

#include "Quillon/DefaultAppearanceParser.h"
#include "Tsl/Registry.h"

namespace Quillon {

class CPdfDocument;

class QUILLON_API CDefaultAppearanceParser final : public IDefaultAppearanceParser {
public:
    CDefaultAppearanceParser() = default;

    void Parse(const Tsl::CUnicodeString& text, CDefaultAppearanceInfo& info) override;
    void Write(const CDefaultAppearanceInfo& info, Tsl::CUnicodeString& text) override;
    void SetDocument(IPdfDocument* document) override;

private:
    ~CDefaultAppearanceParser() override = default;

    CPdfDocument* m_document = nullptr;
};

void RegisterDefaultAppearanceParserClass(Tsl::CRegistrationType type);

} // namespace Quillon
