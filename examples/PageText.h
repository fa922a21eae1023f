// The text of a page read through the document's fonts: the page's content
// streams (and the forms they draw) are walked at the level of their
// operators; Tf selects the font from the resources through the document's
// font storage, the strings of Tj, TJ, ' and " are cut into codes by the
// font and mapped to Unicode. The glyphs are placed with the text state and
// the matrices, so that text drawn outside the page's crop box is left out;
// a move to another line (Td, TD, T*, Tm, ' and ") starts a new output line.
// After the content, the normal appearance of each annotation that is not
// hidden is read the same way, as a viewer draws it over the page. Control
// characters a font maps codes to are left out; a spacing accent drawn over a
// letter is read as the letter and its combining mark. What a viewer does not show
// is left out too: optional content that is off (marked content, forms and
// annotations) and annotations flagged Hidden or NoView.
#pragma once

#include "AccentJoiner.h"
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontMetrics.h"
#include "Fonts/PdfFontStorage.h"
#include "Highlevel/PdfResourcesStack.h"
#include "Image/ReadImageStream.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "OptionalContentVisibility.h"
#include "Streams/CommonStreams.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Tsl/Exception.h"
#include "Typified.FontDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace QuillonExample {

class CPageTextReader {
public:
    // The longest content (all streams of a page or form together) read.
    static constexpr std::int64_t MaxContentBytes = std::int64_t(256) << 20;
    // Forms within forms deeper than this are not read.
    static constexpr int MaxFormDepth = 12;

    explicit CPageTextReader(Quillon::IPdfDocument& document)
        : m_document(*Tsl::CheckedCast<Quillon::CPdfDocument>(&document)), m_visibility(m_document)
    {
    }

    // The text of the page, UTF-8, one line per line of the page. Text
    // without a font the storage can make is not read, and the document's
    // callback is warned of it once for the page (MSG_QUILLON_TEXT_WITHOUT_FONT);
    // an error reading a font (a standard font's program that is missing:
    // ERR_TSL_FILE) stops the page with that error.
    std::string PageText(Quillon::AutoTypified::IPageObject& page)
    {
        m_out.clear();
        m_warnedTextWithoutFont = false;
        m_accents.Reset();
        m_formsOpen.clear();
        m_resources.clear();
        m_box = CropBox(page);
        Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources = PageResources(page);
        std::string content;
        const std::int32_t streams = page.GetContentsCount();
        for (std::int32_t i = 0; i < streams; ++i) {
            Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = page.GetContentsAt(i);
            if (!stream)
                continue;
            AppendDecoded(stream->GetStream(), content);
            content += '\n';
        }
        CState state;
        Run(content, resources.Get(), state, 0);
        m_accents.Finish(m_out);
        // Appearances are placed by their annotation's rectangle: the crop box
        // does not apply to them here.
        m_box.known = false;
        m_resources.push_back(resources.Get());
        DrawAnnotations(page);
        m_resources.clear();
        if (!m_out.empty() && m_out.back() != '\n')
            m_out += '\n';
        return m_out;
    }

private:
    struct CMatrix {
        double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
        // this then other
        CMatrix Then(const CMatrix& o) const
        {
            return {a * o.a + b * o.c,       a * o.b + b * o.d,       c * o.a + d * o.c,
                    c * o.b + d * o.d,       e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
        }
    };
    struct CState {
        CMatrix ctm;
        PdfFonts::IPdfFont* font = nullptr;
        double size = 0.0;
        double charSpacing = 0.0;
        double wordSpacing = 0.0;
        double scale = 1.0;
        double leading = 0.0;
        double rise = 0.0;
    };
    struct CBox {
        bool known = false;
        double left = 0, bottom = 0, right = 0, top = 0;
    };

    static CBox Box(const Quillon::CPdfRect& rect)
    {
        CBox box;
        box.left = std::min(rect.Left, rect.Right);
        box.right = std::max(rect.Left, rect.Right);
        box.bottom = std::min(rect.Top, rect.Bottom);
        box.top = std::max(rect.Top, rect.Bottom);
        box.known = box.right - box.left > 1.0 && box.top - box.bottom > 1.0;
        return box;
    }

    CBox CropBox(Quillon::AutoTypified::IPageObject& page)
    {
        try {
            CBox box = Box(page.GetCropBox());
            if (!box.known)
                box = Box(page.GetMediaBox());
            return box;
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            return {};
        }
    }

    static Tsl::CPtr<Quillon::AutoTypified::IResourceDict> PageResources(Quillon::AutoTypified::IPageObject& page)
    {
        return Quillon::CPdfResourcesStack::FindPageResources(page);
    }

    static void AppendDecoded(Quillon::IPdfObjectStream* part, std::string& content)
    {
        auto* stream = dynamic_cast<Quillon::CPdfObjectStream*>(part);
        if (!stream)
            return;
        Quillon::CByteArray data;
        try {
            stream->ReadDecodedData(data, MaxContentBytes);
        } catch (Tsl::CCheckException* e) {
            // A stream that does not decode shows what decoded before the fault
            // no more; it shows nothing.
            Tsl::CExceptionHolder holder(e);
            return;
        }
        content.append(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
    }

    // One operand of the current operator.
    struct COperand {
        Quillon::TPdfLexemeKind kind = Quillon::LK_Undefined;
        double number = 0.0;
        std::string name;
        Tsl::CArray<unsigned char> bytes;
        int arrayDepth = 0; // 1 for the elements of a top-level array
    };

    // Resources are looked up from the innermost (the form's) out to the
    // page's, as a viewer does: a form without a font of that name takes the
    // one of the content that draws it.
    struct CResourcesPush {
        CResourcesPush(std::vector<Quillon::AutoTypified::IResourceDict*>& stack,
                       Quillon::AutoTypified::IResourceDict* resources)
            : m_stack(stack)
        {
            m_stack.push_back(resources);
        }
        ~CResourcesPush() { m_stack.pop_back(); }
        std::vector<Quillon::AutoTypified::IResourceDict*>& m_stack;
    };

    void Run(const std::string& content, Quillon::AutoTypified::IResourceDict* resources, CState& state, int depth)
    {
        CResourcesPush push(m_resources, resources);
        Tsl::CPtr<Image::CReadImageStream> data(
            new Quillon::CHeldBytesReadStream(reinterpret_cast<const std::uint8_t*>(content.data()), content.size(),
                                              u"content"));
        Tsl::CPtr<Quillon::CPdfSyntaxParser> lexer(new Quillon::CPdfSyntaxParser(data.Get(), 4096));
        std::vector<COperand> operands;
        std::vector<CState> saved;
        int arrayDepth = 0;
        int dictionaryDepth = 0;
        CMatrix tm, tlm;
        // Open marked content, each entry whether it hides what it holds.
        std::vector<bool> marks;
        int hiddenMarks = 0;
        while (Quillon::CPdfLexeme* lexeme = lexer->GetNextLexeme()) {
            const Quillon::TPdfLexemeKind kind = lexeme->GetKind();
            if (kind == Quillon::LK_ArrayBegin) {
                ++arrayDepth;
                continue;
            }
            if (kind == Quillon::LK_ArrayEnd) {
                arrayDepth = std::max(0, arrayDepth - 1);
                continue;
            }
            if (kind == Quillon::LK_DictionaryBegin) {
                ++dictionaryDepth;
                continue;
            }
            if (kind == Quillon::LK_DictionaryEnd) {
                dictionaryDepth = std::max(0, dictionaryDepth - 1);
                continue;
            }
            if (dictionaryDepth > 0)
                continue;
            if (kind != Quillon::LK_Command) {
                if (operands.size() > 4096)
                    operands.clear();
                COperand operand;
                operand.kind = kind;
                operand.arrayDepth = arrayDepth;
                if (kind == Quillon::LK_IntegerNumber)
                    operand.number = static_cast<double>(lexeme->GetInt64());
                else if (kind == Quillon::LK_FloatNumber)
                    operand.number = lexeme->GetFloat();
                else if (kind == Quillon::LK_Name)
                    operand.name = lexeme->GetName().Std();
                else if (kind == Quillon::LK_String)
                    lexeme->GetBytes(operand.bytes);
                operands.push_back(std::move(operand));
                continue;
            }
            arrayDepth = 0;
            const Quillon::TPdfKeyword command = lexeme->GetCommand();
            const auto number = [&](std::size_t fromEnd) {
                if (operands.size() < fromEnd)
                    return 0.0;
                const COperand& o = operands[operands.size() - fromEnd];
                return o.kind == Quillon::LK_IntegerNumber || o.kind == Quillon::LK_FloatNumber ? o.number : 0.0;
            };
            switch (command) {
            case Quillon::KW_q:
                if (saved.size() < 256)
                    saved.push_back(state);
                break;
            case Quillon::KW_Q:
                if (!saved.empty()) {
                    state = saved.back();
                    saved.pop_back();
                }
                break;
            case Quillon::KW_cm:
                if (operands.size() >= 6)
                    state.ctm = CMatrix{number(6), number(5), number(4), number(3), number(2), number(1)}.Then(state.ctm);
                break;
            case Quillon::KW_BT:
                tm = tlm = CMatrix();
                break;
            case Quillon::KW_ET:
                NewLine();
                break;
            case Quillon::KW_Tf:
                if (operands.size() >= 2 && operands[operands.size() - 2].kind == Quillon::LK_Name) {
                    state.font = FindFont(operands[operands.size() - 2].name);
                    state.size = number(1);
                }
                break;
            case Quillon::KW_Tc:
                state.charSpacing = number(1);
                break;
            case Quillon::KW_Tw:
                state.wordSpacing = number(1);
                break;
            case Quillon::KW_Tz:
                state.scale = number(1) / 100.0;
                break;
            case Quillon::KW_TL:
                state.leading = number(1);
                break;
            case Quillon::KW_Ts:
                state.rise = number(1);
                break;
            case Quillon::KW_Td:
            case Quillon::KW_TD:
                if (command == Quillon::KW_TD)
                    state.leading = -number(1);
                tlm = CMatrix{1, 0, 0, 1, number(2), number(1)}.Then(tlm);
                tm = tlm;
                LineMove(number(1));
                break;
            case Quillon::KW_TStar:
                tlm = CMatrix{1, 0, 0, 1, 0, -state.leading}.Then(tlm);
                tm = tlm;
                NewLine();
                break;
            case Quillon::KW_Tm:
                if (operands.size() >= 6) {
                    tlm = CMatrix{number(6), number(5), number(4), number(3), number(2), number(1)};
                    tm = tlm;
                    NewLine();
                }
                break;
            case Quillon::KW_BMC:
            case Quillon::KW_BDC: {
                bool hides = false;
                if (command == Quillon::KW_BDC && operands.size() >= 2 &&
                    operands[operands.size() - 2].kind == Quillon::LK_Name &&
                    operands[operands.size() - 2].name == "OC" && operands.back().kind == Quillon::LK_Name)
                    hides = m_visibility.IsHidden(PropertiesEntry(operands.back().name));
                if (marks.size() < 4096) {
                    marks.push_back(hides);
                    hiddenMarks += hides ? 1 : 0;
                }
                break;
            }
            case Quillon::KW_EMC:
                if (!marks.empty()) {
                    hiddenMarks -= marks.back() ? 1 : 0;
                    marks.pop_back();
                }
                break;
            case Quillon::KW_Quote:
            case Quillon::KW_DoubleQuote:
                if (command == Quillon::KW_DoubleQuote) {
                    state.wordSpacing = number(3);
                    state.charSpacing = number(2);
                }
                tlm = CMatrix{1, 0, 0, 1, 0, -state.leading}.Then(tlm);
                tm = tlm;
                NewLine();
                if (!operands.empty() && operands.back().kind == Quillon::LK_String)
                    Show(operands.back().bytes, state, tm, hiddenMarks > 0);
                break;
            case Quillon::KW_Tj:
                if (!operands.empty() && operands.back().kind == Quillon::LK_String)
                    Show(operands.back().bytes, state, tm, hiddenMarks > 0);
                break;
            case Quillon::KW_TJ:
                for (const COperand& o : operands) {
                    if (o.arrayDepth != 1)
                        continue;
                    if (o.kind == Quillon::LK_String) {
                        Show(o.bytes, state, tm, hiddenMarks > 0);
                    } else if (o.kind == Quillon::LK_IntegerNumber || o.kind == Quillon::LK_FloatNumber) {
                        const double move = -o.number / 1000.0 * state.size * state.scale;
                        if (Vertical(state))
                            tm = CMatrix{1, 0, 0, 1, 0, -o.number / 1000.0 * state.size}.Then(tm);
                        else
                            tm = CMatrix{1, 0, 0, 1, move, 0}.Then(tm);
                    }
                }
                break;
            case Quillon::KW_Do:
                if (!operands.empty() && operands.back().kind == Quillon::LK_Name && depth < MaxFormDepth &&
                    hiddenMarks == 0)
                    DrawForm(operands.back().name, state, depth);
                break;
            default:
                break;
            }
            operands.clear();
        }
    }

    static bool Vertical(const CState& state)
    {
        PdfFonts::IPdfFontMetrics* metrics = state.font ? state.font->GetMetrics() : nullptr;
        return metrics && metrics->IsVertical() != 0;
    }

    // The entry of the Properties resources under the name, from the
    // innermost resources out.
    Quillon::CPdfValue* PropertiesEntry(const std::string& name)
    {
        for (auto it = m_resources.rbegin(); it != m_resources.rend(); ++it) {
            auto* item = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(*it);
            Quillon::CPdfDictionary* resources = item ? item->GetDictionary() : nullptr;
            Quillon::CPdfValue* value =
                resources ? resources->GetResolvedValue(Tsl::CString("Properties"), &m_document) : nullptr;
            Quillon::CPdfDictionary* properties = value ? value->GetResolvedDictionary(&m_document) : nullptr;
            if (Quillon::CPdfValue* entry = properties ? properties->Lookup(Tsl::CString(name)) : nullptr)
                return entry;
        }
        return nullptr;
    }

    // The font of the name; null when the resources name none, or one the
    // font storage cannot make. An error reading the font stops the page.
    PdfFonts::IPdfFont* FindFont(const std::string& name)
    {
        for (auto it = m_resources.rbegin(); it != m_resources.rend(); ++it) {
            if (!*it)
                continue;
            Tsl::CPtr<Quillon::AutoTypified::IFontDict> dictionary = (*it)->GetFontEntry(Tsl::CString(name));
            if (dictionary)
                return m_document.GetFontStorage()->GetFontForDictionary(dictionary.Get());
        }
        return nullptr;
    }

    void DrawForm(const std::string& name, const CState& state, int depth)
    {
        Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form;
        for (auto it = m_resources.rbegin(); it != m_resources.rend() && !form; ++it) {
            Tsl::CPtr<Quillon::AutoTypified::IXObjectDict> xobject =
                *it ? (*it)->GetXObjectEntry(Tsl::CString(name)) : nullptr;
            if (xobject)
                form = xobject->AsType1Form();
            if (xobject)
                break;
        }
        if (!form)
            return;
        auto* item = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(form.Get());
        Tsl::CPtr<Quillon::CPdfObject> object = item ? item->GetBoundObject() : nullptr;
        if (!object)
            return;
        // A form that draws itself, or one drawing it, is read once.
        const std::int64_t id = form->GetUniqueId();
        if (m_formsOpen.count(id) != 0)
            return;
        if (m_visibility.IsHidden(item->GetDictionary() ? item->GetDictionary()->Lookup(Tsl::CString("OC")) : nullptr))
            return;
        m_formsOpen.insert(id);
        std::string content;
        AppendDecoded(object->GetStream(), content);
        Tsl::CPtr<Quillon::AutoTypified::IResourceDict> own = form->GetResources();
        CState inner = state;
        if (form->HasMatrix()) {
            const Quillon::CPdfMatrix m = form->GetMatrix();
            inner.ctm = CMatrix{m.Elements[0], m.Elements[1], m.Elements[2],
                                m.Elements[3], m.Elements[4], m.Elements[5]}
                            .Then(state.ctm);
        }
        Run(content, own.Get(), inner, depth + 1);
        m_formsOpen.erase(id);
    }

    // The appearance stream object of an annotation: /AP /N, or the state of
    // /N that /AS names.
    Tsl::CPtr<Quillon::CPdfObject> NormalAppearance(Quillon::CPdfDictionary& annotation)
    {
        Quillon::CPdfValue* ap = annotation.GetResolvedValue(Tsl::CString("AP"), &m_document);
        Quillon::CPdfDictionary* appearances = ap ? ap->GetResolvedDictionary(&m_document) : nullptr;
        Quillon::CPdfValue* normal = appearances ? appearances->Lookup(Tsl::CString("N")) : nullptr;
        if (!normal)
            return nullptr;
        const auto objectOf = [&](Quillon::CPdfValue* value) {
            Tsl::CPtr<Quillon::CPdfObject> object;
            if (value && value->GetType() == Quillon::PdfValueObjRef)
                value->AsObjRef()->GetObject(object, &m_document);
            return object;
        };
        Tsl::CPtr<Quillon::CPdfObject> object = objectOf(normal);
        if (object && object->GetStream())
            return object;
        // A dictionary of states, direct or not.
        Quillon::CPdfName* state = annotation.LookupName(Tsl::CString("AS"));
        Quillon::CPdfDictionary* states = normal->GetResolvedDictionary(&m_document);
        object = objectOf(state && states ? states->Lookup(state->GetName()) : nullptr);
        return object && object->GetStream() ? object : nullptr;
    }

    void DrawAnnotations(Quillon::AutoTypified::IPageObject& page)
    {
        auto* item = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(&page);
        Quillon::CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
        Quillon::CPdfValue* annots = dictionary ? dictionary->GetResolvedValue(Tsl::CString("Annots"), &m_document)
                                                : nullptr;
        Quillon::CPdfArray* array = annots ? annots->GetResolvedArray(&m_document) : nullptr;
        if (!array)
            return;
        for (std::int32_t i = 0; i < array->GetSize() && i < 100000; ++i) {
            Quillon::CPdfDictionary* annotation = array->GetAt(i)->GetResolvedDictionary(&m_document);
            if (!annotation)
                continue;
            const Quillon::CPdfInt* flags = annotation->LookupInteger(Tsl::CString("F"));
            // Hidden (2) and NoView (32) annotations are not drawn.
            if (flags && (flags->GetValue() & (2 | 32)) != 0)
                continue;
            if (m_visibility.IsHidden(annotation->Lookup(Tsl::CString("OC"))))
                continue;
            const Tsl::CPtr<Quillon::CPdfObject> object = NormalAppearance(*annotation);
            if (!object)
                continue;
            const Tsl::CPtr<Quillon::CPdfValue> formValue = object->GetValue();
            Quillon::CPdfDictionary* form = formValue ? formValue->GetResolvedDictionary(&m_document) : nullptr;
            Quillon::CPdfValue* own = form ? form->GetResolvedValue(Tsl::CString("Resources"), &m_document) : nullptr;
            Quillon::CPdfDictionary* ownDictionary = own ? own->GetResolvedDictionary(&m_document) : nullptr;
            Tsl::CPtr<Quillon::AutoTypified::IResourceDict> resources;
            if (ownDictionary)
                resources = m_document.GetTypifiedFactory()
                                ->CreateTypifiedFromDictionary<Quillon::AutoTypified::CResourceDictImpl>(
                                    Tsl::CPtr<Quillon::CPdfDictionary>(ownDictionary));
            std::string content;
            AppendDecoded(object->GetStream(), content);
            CState state;
            Run(content, resources.Get(), state, 1);
            m_accents.Finish(m_out);
            NewLine();
        }
    }

    void NewLine()
    {
        if (!m_out.empty() && m_out.back() != '\n')
            m_out += '\n';
    }
    void LineMove(double dy)
    {
        if (std::abs(dy) > 0.01)
            NewLine();
    }

    // The width of the code in the font's units; 0 for a width that is not a number or below 0.
    static double Width(PdfFonts::IPdfFont& font, const PdfFonts::CFontCode& code)
    {
        const double width = font.GetCodeWidth(code);
        return width == width && width > 0.0 ? width : 0.0;
    }

    // The glyph of the width drawn at the text position, in device space.
    static CAccentJoiner::TGlyphBox GlyphBox(const CState& state, const CMatrix& tm, double width, bool vertical)
    {
        const double advance = width / 1000.0 * state.size;
        const CMatrix origin = CMatrix{1, 0, 0, 1, 0, state.rise}.Then(tm).Then(state.ctm);
        const CMatrix end = (vertical ? CMatrix{1, 0, 0, 1, 0, state.rise - advance}
                                      : CMatrix{1, 0, 0, 1, advance * state.scale, state.rise})
                                .Then(tm)
                                .Then(state.ctm);
        const CMatrix size = CMatrix{state.size * state.scale, 0, 0, state.size, 0, 0}.Then(tm).Then(state.ctm);
        CAccentJoiner::TGlyphBox box;
        box.x0 = origin.e;
        box.y0 = origin.f;
        box.x1 = end.e;
        box.y1 = end.f;
        box.em = std::sqrt(std::abs(size.a * size.d - size.b * size.c));
        return box;
    }

    // Hidden text moves the text position as shown text does.
    void Show(const Tsl::CArray<unsigned char>& bytes, CState& state, CMatrix& tm, bool hidden)
    {
        PdfFonts::IPdfFont* font = state.font;
        if (!font && bytes.GetSize() != 0 && !m_warnedTextWithoutFont) {
            // Text whose font is missing or cannot be read is not shown: the
            // loss is reported once for the page, as the renderer does.
            m_warnedTextWithoutFont = true;
            m_document.Warning(Quillon::MSG_QUILLON_TEXT_WITHOUT_FONT, Quillon::ERR_QUILLON_INVALID_FILE);
        }
        if (!font || bytes.GetSize() == 0)
            return;
        Tsl::CArray<PdfFonts::CFontCode> codes;
        try {
            font->SplitToCodes(bytes, codes);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            return;
        }
        const bool vertical = Vertical(state);
        for (const PdfFonts::CFontCode& code : codes) {
            // The origin of the glyph in device space.
            const CMatrix at = CMatrix{1, 0, 0, 1, 0, state.rise}.Then(tm).Then(state.ctm);
            const bool inside = !m_box.known || (at.e >= m_box.left - 1 && at.e <= m_box.right + 1 &&
                                                 at.f >= m_box.bottom - 1 && at.f <= m_box.top + 1);
            const double width = Width(*font, code);
            if (inside && !hidden) {
                Tsl::CUnicodeString text = font->CodeToUnicode(code);
                std::u16string& units = text.Std();
                units.erase(std::remove_if(units.begin(), units.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; }),
                            units.end());
                m_accents.Add(m_out, units, GlyphBox(state, tm, width, vertical));
            }
            const bool space = !code.TwoByte && code.Value == 32;
            const double spacing = state.charSpacing + (space ? state.wordSpacing : 0.0);
            if (vertical)
                tm = CMatrix{1, 0, 0, 1, 0, -(width / 1000.0 * state.size + spacing)}.Then(tm);
            else
                tm = CMatrix{1, 0, 0, 1, (width / 1000.0 * state.size + spacing) * state.scale, 0}.Then(tm);
        }
    }

    Quillon::CPdfDocument& m_document;
    COptionalContentVisibility m_visibility;
    std::string m_out;
    CAccentJoiner m_accents;
    CBox m_box;
    std::set<std::int64_t> m_formsOpen;
    std::vector<Quillon::AutoTypified::IResourceDict*> m_resources;
    bool m_warnedTextWithoutFont = false;
};

} // namespace QuillonExample
