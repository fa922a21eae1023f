// The content of a page in one piece: the decoded data of every content
// stream of the page, in the order of its Contents, each followed by one
// space so that the last operator of one stream stays apart from the first
// of the next. A content parser then reads the page as one stream.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

namespace Quillon::AutoTypified {

class IPageObject;

// The registered name of CPageObjectHelper.
inline constexpr char16_t PageObjectHelperClassName[] = u"Quillon.IPageObjectHelper";

class IPageObjectHelper : public virtual Tsl::IObject {
public:
    // Fills the bytes with the page's joined content; a stream that does not
    // decode, and an element of Contents that is no stream, are left out.
    // The read makes no object and leaves every stream as it was. A null
    // page is an internal error.
    virtual void ReadPageContents(IPageObject* page, Tsl::CFastArray<unsigned char>& bytes) = 0;
};

class QUILLON_API CPageObjectHelper final : public IPageObjectHelper {
public:
    void ReadPageContents(IPageObject* page, Tsl::CFastArray<unsigned char>& bytes) override;
};

void RegisterPageObjectHelperClass(Tsl::CRegistrationType type);

} // namespace Quillon::AutoTypified
