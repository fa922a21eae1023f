// What the files of the structure helper (StructureHelper*.cpp) share: the
// helper itself, its small steps, the views, the parent tree and the typed
// dictionaries they work on, with the namespaces they are used under. Only
// those files include it.
#pragma once

#include "Structure/StructureHelper.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureHelperSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.Enumerations.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedItem.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <set>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace StructureHelperSupport;

} // namespace HighlevelContent
