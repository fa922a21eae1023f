// The names that a form without resources of its own takes from the
// resources it inherits where it is painted: what must stay in those
// resources for the form to be painted as it was read.
#pragma once

#include "Tsl/String.h"

#include <functional>

namespace Quillon::AutoTypified {
class IResourceDict;
class IType1FormDict;
} // namespace Quillon::AutoTypified

namespace HighlevelContent::InheritedResourceNames {

// Called with the resources' category ("ExtGState", "ColorSpace", "Pattern",
// "Font", "XObject", "Shading", "Properties") and the name.
using TVisit = std::function<void(const char* category, const Tsl::CString& name)>;

// Every name the content of the form uses, and that of each form without
// resources of its own that it paints from the inherited resources, in turn;
// nothing for a form with resources of its own (a Resources value that is
// no dictionary counts as none). A name may come more than
// once. A stream that does not read names nothing.
void ForEach(Quillon::AutoTypified::IType1FormDict& form, Quillon::AutoTypified::IResourceDict* inherited,
             const TVisit& visit);

} // namespace HighlevelContent::InheritedResourceNames
