// The content transformer (see Quillon/HighlevelTransformer.h): writes the
// items of a high-level content into a new low-level content, one after the
// other, bringing clipping, marked content and the graphics state of the
// stream up to each item's own state first.
//
// The class is defined in several files: the core and the clip and
// marked-content synchronisation in HighlevelContentTransformer.cpp, the item
// writers in TransformerItemWriters.cpp, the graphics-state emission in
// TransformerStateEmission.cpp and the text run writer in
// TransformerTextRunWriter.cpp.
#pragma once

#include "Base/PdfTypes.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "Structure/FormDraws.h"
#include "Structure/StructureHelper.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"
#include "Typified.PatternDict.h"

#include <cstdint>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace Quillon::AutoTypified {
class IResourceDict;
} // namespace Quillon::AutoTypified

namespace HighlevelContent {

class CExtGStateEntries;
class IColor;
class IColorSpace;

class CContentTransformerImpl : public IContentTransformer {
public:
    CContentTransformerImpl();
    ~CContentTransformerImpl() override;

    std::int32_t GetTextMode() override { return m_textMode; }
    void SetTextMode(std::int32_t mode) override { m_textMode = mode; }
    bool GetAdaptivePrecision() override { return m_adaptivePrecision; }
    void SetAdaptivePrecision(bool adaptive) override { m_adaptivePrecision = adaptive; }
    void WriteToPage(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IPageObject> page,
                     bool replaceResources) override;
    void WriteToForm(IContent* content, Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form,
                     bool replaceResources) override;

    // Builds the low-level content of every item of the content, storing the
    // resources it names in the given dictionary; writes no stream.
    virtual Tsl::CPtr<Quillon::IContent> TransformContent(IContent* content,
                                                          Quillon::AutoTypified::IResourceDict* resources);

    // Where the content built goes: handed to the caller, or written into a
    // stream here and handed to no one.
    enum class TBuiltGoes { ToCaller, IntoStream };
    // The core: the items [first, end) of the content into the target
    // content, which is returned.
    Tsl::CPtr<Quillon::IContent> TransformRange(IContent* content, std::int32_t first, std::int32_t end,
                                                Quillon::AutoTypified::IResourceDict* resources, TBuiltGoes goes);
    // Writes the items [first, end) as the form's stream; the group writer
    // uses it for a group's members.
    void TransformToForm(IContent* content, std::int32_t first, std::int32_t end, bool updateStructParent,
                         Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form, bool replaceResources);
    // The item loop.
    void TransformItems(std::int32_t first, std::int32_t end);

    // --- Clip and marked-content synchronisation ---

    // Brings the clip levels to the state's clip region.
    void SyncClipStack(const CGraphicState& itemState);
    // The same for an item in the given marked content: before a new clip
    // path is written, a turned CTM is left with Q (ReturnToSavedMatrix).
    void SyncClipStack(const CGraphicState& itemState, IMarkedContentItems* wanted);
    // Records a text run shown in a clipping mode (4 to 7) as pending text
    // clip; other items are passed over.
    void RecordTextClip(IContentItem* item);
    // Brings the open marked content to the wanted stack (null is an
    // internal error).
    void SyncMarkedContent(IMarkedContentItems* wanted);
    // Closes open sequences from the innermost; with stopAtContentLevel only
    // those opened inside a text object.
    void CloseMarkedContent(bool stopAtContentLevel);
    // The target content's last item when it is a text object, else null.
    Quillon::ITextContent* GetOpenTextObject();
    // The open text object, a new one (BT .. ET) when none is open; the state
    // in effect then has the identity as text and text line matrix.
    Quillon::ITextContent* GetOrOpenTextObject();
    // The open text object ends: the sequences opened in it that the wanted
    // stack shares leave it (LiftMarkedContent), and the next text opens a
    // new one.
    void EndOpenTextObject(IMarkedContentItems* wanted);

    // --- Sequences that painted nothing (UnpaintedSequences.h) ---
    // Writes each inside the sequences that were open around it.
    void WriteUnpaintedSequences(const CUnpaintedSequences& sequences);
    void WriteUnpaintedSequence(const CUnpaintedSequence& sequence);
    // Writes the BDC or BMC of the entry (MP or DP for a point) into the
    // text object, or the content when null, and records it as open; an
    // entry of a shared run (at its place there) stands for itself.
    void OpenEntry(IMarkedContentItem* item, Quillon::ITextContent* text, bool shared,
                   std::shared_ptr<const void> place);
    // Those the item carries before it, once: when the sequences open now
    // hold those that were open around them, or for an item not written, at
    // once; otherwise, untilClipsClose, once the clip levels the item is not
    // in have closed (SyncClipStack).
    void WriteSequencesBefore(IContentItem* item, bool untilClipsClose);

    // --- Item writers ---
    void WritePicture(IPictureItem* picture);
    void WriteInlinePicture(IInlinePictureItem* picture);
    void WriteVectorGraphicsItem(IVectorGraphicsItem* item);
    void WriteShading(IShadingItem* shading);
    void WriteForm(IFormItem* form);
    void WriteWatermark(IWatermarkItem* watermark);
    // The group item at the index; gives the number of its members, which
    // follow it.
    std::int32_t WriteGroup(std::int32_t index);
    // The record of the items from the index on when they are the items of
    // a form that is no group, as read, and end before the end index; null
    // otherwise.
    const CFormOccurrence* HeldFormAt(std::int32_t index, std::int32_t end);
    // The record of the form the item at the index belongs to when it is a
    // form that is no group whose marked content the structure knows by the
    // form's key, changed since it was read; count is the number of items
    // from the index on that are that form's and still stand in marked
    // content of a form's key.
    const CFormOccurrence* ChangedFormAt(std::int32_t index, std::int32_t end, std::int32_t& count);
    // Writes the items [first, first + count) into a new form XObject (a
    // transparency group's when the group is given; under the key of the
    // record's form, or under a new key when that form is still painted
    // elsewhere), named in the resources: the name, or that of an equal form
    // they hold already.
    Tsl::CString WriteItemsAsForm(std::int32_t first, std::int32_t count,
                                  Quillon::AutoTypified::IGroupAttributesDict* group, const CFormOccurrence* origin);
    // The record of the group item at the index when it and its members
    // are as read: it is painted by the form it was read from. Null
    // otherwise.
    const CFormOccurrence* HeldGroupAt(std::int32_t index);
    // A name under which the resources hold the form, given to it when they
    // hold it under none.
    Tsl::CString HeldFormName(Quillon::AutoTypified::IType1FormDict& form);
    // When another entry of the resources' category holds a value that
    // paints like that of the entry of the name (ResourceValueSharing), the
    // entry of the name is taken away and the other name given; otherwise
    // the name. Every resource the writer names goes through here or through
    // the name creator, which shares entries by the same test.
    Tsl::CString ShareEqualEntry(const char* category, const Tsl::CString& name);
    // The rectangle clip that every member has first beyond the clips in
    // effect, set at the CTM the members stand against: the BBox of the form
    // they were painted by. Null when there is none.
    IGraphicsClipPath* FindBoxClip(IContent& content, std::int32_t first, std::int32_t end,
                                   const Quillon::CPdfMatrix& placedAt);
    // The path of a graphics clip path, at the matrix it was defined at.
    void WriteVectorGraphics(IGraphicsClipPath* clipPath);

    // --- Graphics-state emission ---
    void LoadItemState(IContentItem* item);
    // The colour as a colour-space name and a colour value of a record.
    void LoadColor(IColor* color, CStateColor& target);
    void EmitStateChanges(IMarkedContentItems* markedContent);
    void EmitConcatenateMatrix(std::uint64_t mask);
    void EmitGeneralState(std::uint64_t mask);
    void EmitColor(const Tsl::CString& colorSpaceName, const CColorValue& value, bool stroke);
    void EmitExtGState(std::uint64_t mask);
    void EmitTextState(std::uint64_t mask);

    // --- Text run writer ---
    void WriteTextRun(ITextRun* run);
    void SetTextMatrix(const Quillon::CPdfMatrix& matrix);
    // Gives the delta applied: 0 when it is below the text mode's threshold.
    double AddAdjustment(double delta);
    void AdvanceTextMatrix(const Quillon::CPdfPoint& vector, double delta, bool vertical);
    bool CanContinueString(ITextRun* run, double& offset);
    Quillon::ITextContentString* GetCurrentString();
    Quillon::ITextContentString* NewString();
    // True when the linear parts are equal within 1e-6; then B =
    // translate(tx, ty) x A.
    static bool TranslationBetween(const Quillon::CPdfMatrix& a, const Quillon::CPdfMatrix& b, double& tx,
                                   double& ty);

protected:
    // One clip path in effect in the target content.
    // Clip paths that differ by less are the same clip.
    static constexpr double ClipTolerance = 1e-6;
    // The sequences open at a moment: how many, and the serial of the
    // innermost (0 for none). A sequence opened later has a larger serial,
    // and none is opened twice, so those of the moment still open are the
    // leading open entries whose serial is not larger (OpenSince).
    struct COpenMark {
        std::size_t depth = 0;
        std::uint64_t top = 0;
    };
    struct CClipLevel {
        Tsl::CPtr<IClipPath> clipPath;
        // Where the level's q goes when it closes.
        std::int32_t startIndex = 0;
        // The state in effect when the level opened.
        CGraphicState savedState;
        // The sequences open when the level opened, the clip path's own
        // among them: a sequence around several clip levels stays open
        // across their Qs.
        COpenMark opened;
        // In effect before the first item, where the content is painted (a
        // form's BBox): never written, so never closed by a Q.
        bool given = false;
        // The clip path of an item last found equal to the level's: items
        // under one clip share its object, which then compares at once.
        Tsl::CPtr<IClipPath> sameAs;
    };
    // Whether the item's clip path is the level's own clip.
    static bool KeepsLevel(CClipLevel& level, IClipPath* path);
    // A text run in a clipping mode written but not yet made a clip level.
    struct CTextClipRecord {
        Tsl::CPtr<ITextRun> run;
        CGraphicState state;
        Tsl::CPtr<IMarkedContentItems> markedContent;
        COpenMark opened;
        Quillon::ITextContent* textObject = nullptr;
    };
    // One sequence open in the target content, and the text object its BDC
    // or BMC went into (null: the content itself).
    struct COpenMarkedContent {
        Tsl::CPtr<IMarkedContentItem> item;
        // The entry it was opened for, when that was one of a shared run of
        // entries (which nothing changes): that same entry is equal at once.
        Tsl::CPtr<IMarkedContentItem> source;
        // Larger for every sequence opened later (see COpenMark).
        std::uint64_t serial = 0;
        // The place of the entry in the shared run it was opened from: a
        // stack at the same place shares every sequence up to this one.
        std::shared_ptr<const void> place;
        Quillon::ITextContent* textObject = nullptr;
        // Inside a text object: the BDC or BMC written there, and the text
        // position and font size in effect when it was, so that the text
        // object can be divided at it (LiftMarkedContent).
        Tsl::CPtr<Quillon::ITextContentItem> opener;
        // In the content itself: the BDC or BMC written there.
        Tsl::CPtr<Quillon::IContentItem> contentOpener;
        Quillon::CPdfMatrix textMatrix{{1, 0, 0, 1, 0, 0}};
        Quillon::CPdfMatrix textLineMatrix{{1, 0, 0, 1, 0, 0}};
        double fontSize = 0.0;
        bool vertical = false;
    };
    // A cm that turned or scaled the CTM: the state before it, to which a
    // Q returns exactly when a later item needs that CTM again (a cm back
    // would leave the rounding of both in the CTM, and a CTM meant to be
    // upright would be turned by a hair). Its q is inserted at the start
    // index only when it closes, as for a clip level. A gs that puts in
    // effect an entry without a field that no gs can end opens one too.
    struct CMatrixLevel {
        std::int32_t startIndex = 0;
        CGraphicState savedState;
        COpenMark opened;
        // The number of clip levels when it opened.
        std::size_t clipDepth = 0;
    };

    // Clip and marked-content helpers.
    void SettlePendingTextClip(const CGraphicState& itemState);
    // Closes the levels above `keep`; `wanted` is the marked content of the
    // item to come (null: none known).
    void CloseClipLevels(std::size_t keep, IMarkedContentItems* wanted);
    // Opens, in the content itself, the sequences of the stack that are not
    // open; nothing when the stack holds a point there.
    void OpenSequencesOutsideText(IMarkedContentItems* wanted);
    // The sequences opened inside the top clip level that the item to come
    // is still in: those whose BDC only operators that paint nothing
    // precede in the level go before its q (the count moved is returned);
    // the others stay open across its Q.
    std::size_t MoveOpenersBeforeLevel(std::size_t from, std::size_t to, std::int32_t startIndex);
    void OpenClipLevels(std::size_t from, IClipRegion* region);
    void WriteTextClip(ITextClipPath* clipPath);
    Tsl::CPtr<IMarkedContentItems> CaptureOpenMarkedContent();
    // The mark of the sequences open now (those of a text object that has
    // ended closed first, as for a capture).
    COpenMark MarkOpenMarkedContent();
    // How many of the sequences of the mark are open still: the leading
    // entries opened no later than its innermost.
    std::size_t OpenSince(const COpenMark& mark);
    // Where no text object is open any more, the sequences opened in the one
    // that ended are closed in it; first of all that reads the open stack.
    void CloseMarkedContentOfEndedText();
    std::int32_t CommonMarkedContentPrefix(IMarkedContentItems* wanted);
    void CloseMarkedContentDownTo(std::size_t count);
    void OpenMarkedContentFrom(IMarkedContentItems* wanted, std::int32_t first, bool intoText);
    Tsl::CPtr<Quillon::IPdfValue> NameProperties(const Tsl::CString& tag, Tsl::CPtr<Quillon::IPdfValue> properties);
    // With intoText false, what is opened goes into the content itself (the
    // open text object ends), and the sequences open inside it are closed.
    void SyncMarkedContent(IMarkedContentItems* wanted, bool intoText);
    // The open text object is about to end: of the sequences opened inside
    // it, the first `keep` entries of the open stack stay open (their BDC
    // moves out of the text object, which is divided there), the others are
    // closed in it. A sequence is thus never closed and opened again for the
    // same items (one marked-content id in two sequences).
    void LiftMarkedContent(std::size_t keep);
    // Returns with Q to the state before a cm whose CTM, moved only, is the
    // item's own (see CMatrixLevel). An image returns to the innermost such
    // state whatever its CTM: its cm is written from there, not as a product
    // with the CTM of the image before it, whose rounding would move its
    // edges by a pixel.
    void ReturnToSavedMatrix(IMarkedContentItems* wanted);
    void ReturnToSavedMatrix(IMarkedContentItems* wanted, const Quillon::CPdfMatrix& target,
                             bool anyChange = false);
    // Returns with Q to the state before a gs whose entries without a field
    // the item does not have (it wants the target's) and no gs can end.
    void ReturnToSavedExtGStateEntries(IMarkedContentItems* wanted, const CExtGStateEntries* target);
    // A level that the state in effect now returns to when it closes.
    void OpenMatrixLevel();
    // Closes the matrix levels from the top down to the one at the index,
    // when no sequence open since that level's q must stay open.
    void ReturnToMatrixLevel(std::size_t found, IMarkedContentItems* wanted);
    // Matrix levels inside a clip level that closes end with its Q.
    void DropMatrixLevelsInside(std::size_t clipIndex);
    Quillon::CPdfDocument* GetDocument();
    // An item that is not text needs no text state: the item state takes the
    // text fields in effect (after a clip level closed, the previous item's
    // would differ from them and open a text object for nothing).
    void KeepTextStateInEffect();
    // A form painted as read whose text sets no font of its own shows it in
    // the font in effect where it was painted: the item state takes that
    // font, so that it is in effect at the Do.
    void TakeFontPaintedIn(const CGraphicState& paintedIn);
    // The content-stream text of the built content, in this transformer's
    // number precision.
    Quillon::CByteArray WriteContentText(Quillon::IContent* built, Quillon::CPdfDocument* document);

    // The fields, in this order.
    std::int32_t m_textMode = 1;
    bool m_adaptivePrecision = false;
    bool m_used = false;
    // The content built is written to a stream here and handed to no one:
    // its sequences may hold the property lists of the items' shared runs.
    bool m_builtStaysInside = false;
    // The transformation writes a whole content (not a group's members): the
    // sequences read after its last item are written at its end.
    bool m_wholeContent = false;
    // Sequences to write once the clip levels are closed; null for none.
    const CUnpaintedSequences* m_sequencesAfterClose = nullptr;
    // The lists written: an item painted again for a form's runs carries
    // its list once.
    std::set<const CUnpaintedSequences*> m_sequencesWritten;
    Tsl::CPtr<IContent> m_sourceContent;
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> m_resources;
    Tsl::CPtr<Quillon::IContent> m_targetContent;
    CGraphicState m_stateInEffect;
    CGraphicState m_itemState;
    Tsl::CPtr<Quillon::IPdfResourceNameCreator> m_nameCreator;
    bool m_itemIsText = false;
    // The item being written is a picture or an inline picture.
    bool m_itemIsImage = false;
    bool m_textRunWritten = false;
    std::int32_t m_targetSizeAfterLastItem = 0;
    std::int32_t m_textObjectSizeAfterLastRun = 0;
    bool m_lastRunVertical = false;
    std::vector<CTextClipRecord> m_pendingTextClip;
    std::vector<CClipLevel> m_clipLevels;
    // The space, measured from the page, of the content written: that of the
    // form a group is written into; the identity for a page.
    Quillon::CPdfMatrix m_patternBase{{1, 0, 0, 1, 0, 0}};
    std::vector<COpenMarkedContent> m_openMarkedContent;
    std::uint64_t m_lastSerial = 0;
    std::vector<CMatrixLevel> m_matrixLevels;
    // The form whose items a nested transformer writes anew: they are not
    // painted by it, nor written anew again.
    const CFormOccurrence* m_rewrittenForm = nullptr;
    // For a form written anew: the resources its items were read under, from
    // which a form among them painted as read takes what it inherits.
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> m_readResources;
    // The last group item asked for by HeldGroupAt, and the answer.
    std::int32_t m_heldGroupIndex = -1;
    const CFormOccurrence* m_heldGroup = nullptr;
    // What is known of the source content's kept forms (whether a form's
    // items stand as read from an index on) and the latest stamps of its
    // clip regions; a nested transformer of the same source shares it.
    // With what the structure keeps of the write-back for the keys of the
    // forms written anew (the page written among it).
    struct CAsReadMemo : CFormKeyWriteBack {
        std::unordered_map<const CFormOccurrence*, std::pair<std::int32_t, bool>> forms;
        std::unordered_map<const IClipRegion*, std::int64_t> regions;
    };
    std::shared_ptr<CAsReadMemo> m_asRead = std::make_shared<CAsReadMemo>();
    // Whether the items of the record stand from the index on as they were
    // read: all of them, in their order, none changed (a walk over them).
    bool IsAsRead(const CFormOccurrence& occurrence, std::int32_t start);
    // Whether the item and what it holds are unchanged since the stamp.
    bool ItemAsRead(IContentItem& item, std::int64_t readStamp);
    // The outermost record of a kept form that is no group, inside the form
    // being written anew, that the item belongs to; null when none.
    const CFormOccurrence* OutermostFormOf(IContentItem& item) const;
    // The glyphs of a text clip are being written: a Q inside the clip
    // level would take their clip away, so no matrix level opens.
    bool m_writingTextClip = false;
    std::unordered_map<IColorSpace*, Tsl::CString> m_colorSpaceNames;
    // Patterns painted inside a form, written as copies whose Matrix maps to
    // the page: one copy per pattern and pattern space.
    struct CMovedPattern {
        Tsl::CPtr<Quillon::AutoTypified::IPatternDict> Original;
        Quillon::CPdfMatrix Space;
        Tsl::CPtr<Quillon::AutoTypified::IPatternDict> Copy;
    };
    std::vector<CMovedPattern> m_movedPatterns;
    Tsl::CPtr<Quillon::AutoTypified::IPatternDict> MovePattern(Quillon::AutoTypified::IPatternDict* pattern,
                                                               const Quillon::CPdfMatrix& space);
    // A text object whose glyphs set a clip: it ends where it is, and text
    // that follows goes into a new one.
    Quillon::ITextContent* m_sealedTextObject = nullptr;
};

void RegisterContentTransformerClass(Tsl::CRegistrationType type);

} // namespace HighlevelContent
