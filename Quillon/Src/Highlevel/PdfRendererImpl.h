// The renderer: interprets the low-level content of a page or form XObject
// into the items of a new high-level content (see Quillon/HighlevelRenderer.h).
#pragma once

#include "Base/PdfTypes.h"
#include "Highlevel/PdfResourcesStack.h"
#include "Highlevel/UnpaintedSequences.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Quillon::AutoTypified {
class IFontDict;
class IGraphicsStateParameterDict;
class ITypifiedStream;
} // namespace Quillon::AutoTypified

namespace HighlevelContent {
struct CFormOccurrence;
class CMarkedContentItems;
} // namespace HighlevelContent

namespace Quillon {

class CPdfDocument;

class CPdfRendererImpl final : public IPdfRenderer {
public:
    CPdfRendererImpl();
    ~CPdfRendererImpl() override;

    Tsl::CPtr<HighlevelContent::IContent> RenderForm(AutoTypified::IType1FormDict* form) override;
    Tsl::CPtr<HighlevelContent::IContent> RenderPage(AutoTypified::IPageObject* page) override;

    // Forms nested deeper than this are passed over.
    static constexpr std::int32_t MaxFormDepth = 32;
    // Forms interpreted in one render at most; further Do of forms are
    // passed over (a form drawing another twice, nested deep, would
    // otherwise multiply without end).
    static constexpr std::int32_t MaxFormInvocations = 100000;
    // The bound in force for renderers made afterwards (tests lower it);
    // gives the one it replaces.
    static std::int32_t SetFormInvocationLimit(std::int32_t limit);
    // q levels, open marked-content sequences and clip paths in force at
    // most; a q or BMC/BDC beyond them is passed over with its Q or EMC, and
    // a clip beyond them is not added.
    static constexpr std::int32_t MaxStateDepth = 4096;
    static constexpr std::int32_t MaxMarkedContentDepth = 1024;
    static constexpr std::int32_t MaxClipPaths = 1024;
    // A cm whose product with the CTM has an element of larger magnitude (or
    // one that is not finite) is refused.
    static constexpr double MaxMatrixElement = 1e10;

private:
    struct CClipPathEntry {
        Tsl::CPtr<HighlevelContent::IClipPath> clipPath;
        std::int32_t depth = 0;
        // Larger for every clip path added later.
        std::uint64_t serial = 0;
    };
    // A sequence open now (no point): its place in the live stack, and the
    // items attached, the sequences that painted nothing pending and the
    // clip paths added when it opened. One closed with no item attached
    // since painted nothing.
    struct COpenSequenceMark {
        std::int32_t index = 0;
        std::uint64_t items = 0;
        std::size_t unpainted = 0;
        std::uint64_t clips = 0;
        // Whether the live stack may hold a point below it.
        bool pointBelow = false;
    };
    // The sequence closing at the index painted nothing: it is kept among
    // the pending ones, with those nested in it.
    void KeepUnpaintedSequence(std::int32_t index, const COpenSequenceMark& mark);
    // The marks of sequences no longer on the live stack go.
    void DropStaleSequenceMarks();
    // The pending sequences go with the item (before it, or after it as
    // the last item of a kept form).
    void GiveUnpaintedSequences(HighlevelContent::IContentItem* item, bool after);
    // Those pending at the content's end stay at its end.
    void KeepTrailingSequences();
    // EMC: the points on top go, then the innermost sequence above the
    // floor, kept when it painted nothing.
    void CloseInnermostSequence(std::int32_t floor);

    // The state operations (graphics state, colour).
    HighlevelContent::CGraphicState& GetCurrentState();
    void PushGraphicsState();
    void PopGraphicsState();
    void ConcatenateMatrix(IConcatenateMatrixes* item);
    void SetLineWidth(ILineWidth* item);
    void SetLineCap(ILineCap* item);
    void SetLineJoin(ILineJoin* item);
    void SetMiterLimit(IMiterLimit* item);
    void SetDashPattern(ILineDashPattern* item);
    void SetFlatness(IFlatness* item);
    void SetRenderingIntent(IRenderingIntent* item);
    void ApplyExtGState(IExtGStateCommand* item);
    void ApplyExtGStateFont(AutoTypified::IGraphicsStateParameterDict& gs, HighlevelContent::CGraphicState& state);
    void SetColorSpace(IColorSpaceItem* item);
    void SetColor(IColor* item, std::int32_t type);
    // The components of a device space named directly or by a ColorSpace
    // resource; 0 for any other space.
    std::int32_t GetDeviceComponents(const Tsl::CString& name);
    HighlevelContent::CColorValue GetInitialColor(const Tsl::CString& name);
    Tsl::CPtr<HighlevelContent::IGraphicState> MakeGraphicState(const HighlevelContent::CGraphicState& record);
    Tsl::CPtr<HighlevelContent::IColor> MakeColor(const HighlevelContent::CStateColor& color);

    // Marked content, compatibility, clips.
    void AddMarkedContent(IMarkedContentElement* item, bool point);
    void CloseMarkedContent();
    Tsl::CPtr<HighlevelContent::IMarkedContentItems> MakeMarkedContentItems();
    void AddClipPath(const Tsl::CPtr<HighlevelContent::IClipPath>& clipPath);

    // Items.
    // Appends the item with the state of the record (the current one when
    // null) and the open marked content; false, and nothing added, under a
    // flat CTM. The item has its state before the content takes it, so that
    // its clip region is the one the content keeps.
    template <class T> bool AddItem(T* item, const HighlevelContent::CGraphicState* record = nullptr);
    void ProcessContent(IContent* content);
    // A form's content: it leaves the stacks as deep as it found them.
    void ProcessNestedContent(IContent* content);
    void ProcessItem(IContentItem* item);

    // Text objects.
    void ProcessTextObject(IContentItem* item);
    // The entries of a text object, from the text state as it stands.
    void ProcessTextEntries(ITextContent& text);
    // Operators the parser kept raw where they stand out of place.
    enum class TRawOperator { PathConstruction, Graphics, Text, Other };
    static TRawOperator ClassifyRawOperator(const Tsl::CString& op);
    static bool IsPathEnd(const Tsl::CString& op);
    // Content given as its text, interpreted where it stands.
    void ProcessContentText(const Tsl::CString& text);
    void ProcessRawItem(IContentItem* item);
    void ProcessTextItem(ITextContentItem* item);
    void ShowString(ITextContentString* item, HighlevelContent::ITextRunsContainer* container);
    static bool IsClippingRenderMode(std::int32_t mode);
    void AddTextClipPath(HighlevelContent::ITextRunsContainer* container);

    // Paths, XObjects, inline images and shadings.
    void ProcessPath(IContentItem* item);
    void AddGraphicsClipPath(IPathConstruction* path, const CPdfMatrix& matrix,
                             const Tsl::CPtr<HighlevelContent::IMarkedContentItems>& marked);
    void ProcessDrawExternalObject(IContentItem* item);
    static bool IsWatermarkForm(AutoTypified::IType1FormDict* form);
    void AddWatermark(AutoTypified::IType1FormDict* form);
    void ProcessFormXObject(AutoTypified::IType1FormDict* form);
    Tsl::CPtr<const HighlevelContent::IMarkedContentItem> PushOptionalContentEntry(AutoTypified::IType1FormDict* form);
    void RemoveOptionalContentEntry(const HighlevelContent::IMarkedContentItem* entry);
    void ProcessInlineImage(IContentItem* item);
    Tsl::CPtr<AutoTypified::IColourSpace> GetInlineImageColorSpace(IInlineImage* image);
    void ProcessShading(IContentItem* item);

    CPdfDocument* GetPdfDocument();
    // What rendering changes in the page, done once the content has been
    // interpreted: an empty stream for a page without one, the streams
    // joined into one, an empty Resources dictionary.
    struct CPageChange {
        bool appendEmpty = false;
        bool join = false;
        CByteArray joined;
        bool createResources = false;
    };
    Tsl::CPtr<IContent> ParsePageContent(AutoTypified::IPageObject* page, CPageChange& change);
    static void ApplyPageChange(AutoTypified::IPageObject* page, CPageChange& change);

    bool m_used = false;
    Tsl::CPtr<IContent> m_pageContent;
    CPdfResourcesStack m_resources;
    Tsl::CPtr<HighlevelContent::IContent> m_result;
    std::vector<HighlevelContent::CGraphicState> m_stateStack;
    HighlevelContent::CGraphicState m_fallbackState;
    std::vector<std::int64_t> m_groupIds;
    std::vector<CClipPathEntry> m_clipPaths;
    // The marked content open now; no caller is handed its entries, so the
    // items' copies of it share them.
    Tsl::CPtr<HighlevelContent::CMarkedContentItems> m_markedContent;
    std::vector<COpenSequenceMark> m_openSequenceMarks;
    // Items attached and clip paths added so far.
    std::uint64_t m_itemsAdded = 0;
    std::uint64_t m_clipsAdded = 0;
    // Sequences that painted nothing read since the last item attached.
    HighlevelContent::CUnpaintedSequences m_unpainted;
    std::vector<std::int32_t> m_structParents;
    bool m_compatibility = false;
    // A string was dropped for want of a usable font, and the document heard of it.
    bool m_warnedTextWithoutFont = false;
    // The forms being interpreted (their dictionaries' ids), innermost last:
    // a Do of one of them again is passed over.
    std::set<std::int64_t> m_activeForms;
    std::int32_t m_formDepth = 0;
    // The space of each form being inlined (form Matrix x CTM at its Do):
    // the space its patterns are painted in.
    std::vector<CPdfMatrix> m_patternSpaces;
    std::int32_t m_formInvocations = 0;
    std::int32_t m_formInvocationLimit;
    // The q and BMC/BDC passed over for depth, whose Q and EMC are too.
    std::int64_t m_ignoredPushes = 0;
    std::int64_t m_ignoredSequences = 0;
    // The levels a nested content started on, below which its Q and EMC do
    // not go; zeros for the page's or form's own content.
    struct TNestingFloor {
        std::size_t states = 0;
        std::int64_t ignoredPushes = 0;
        std::int32_t sequences = 0;
        std::int64_t ignoredSequences = 0;
    };
    TNestingFloor m_floor;
    // The colour spaces the storage gave for a resources dictionary (by its
    // id) and a name: the items of a content share a few, and a lookup in
    // the storage compares resources dictionaries whole.
    std::map<std::pair<std::int64_t, Tsl::CString>, HighlevelContent::IColorSpace*> m_colorSpaces;
    // The fonts ExtGStates set, by the key the records name them with.
    std::map<Tsl::CString, Tsl::CPtr<AutoTypified::IFontDict>> m_extGStateFonts;
    // The construction of a path that goes on in the next path object.
    Tsl::CPtr<IPathConstruction> m_continuedPath;
    // The records of the kept forms being interpreted, innermost last, and
    // of every one made, which take their read stamp when the
    // interpretation ends.
    std::vector<std::shared_ptr<HighlevelContent::CFormOccurrence>> m_openOccurrences;
    std::vector<std::shared_ptr<HighlevelContent::CFormOccurrence>> m_occurrences;
    void StampOccurrences();
};

void RegisterRendererClasses(Tsl::CRegistrationType type);

} // namespace Quillon
