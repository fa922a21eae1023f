// The TrueType subsetter over HarfBuzz's hb-subset: the used glyphs renumbered in their
// order, glyph 0 first, with the character-map entries of the used characters.
#include "ShapingLibrary.h"
#include "Tsl/Exception.h"

#include <cstring>
#include <hb-subset.h>
#include <hb.h>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Typeloom {
namespace {

struct CBlobDeleter {
    void operator()(hb_blob_t* blob) const noexcept { hb_blob_destroy(blob); }
};
struct CFaceDeleter {
    void operator()(hb_face_t* face) const noexcept { hb_face_destroy(face); }
};
struct CInputDeleter {
    void operator()(hb_subset_input_t* input) const noexcept { hb_subset_input_destroy(input); }
};
struct CPlanDeleter {
    void operator()(hb_subset_plan_t* plan) const noexcept { hb_subset_plan_destroy(plan); }
};
using CBlob = std::unique_ptr<hb_blob_t, CBlobDeleter>;
using CFace = std::unique_ptr<hb_face_t, CFaceDeleter>;

// Holds its own copy of the renumbering, so it stays valid after the subset plan it was read from
// is destroyed.
class CGlyphRemapping final : public Fonts::IGlyphRemapping {
public:
    explicit CGlyphRemapping(std::unordered_map<int, int> map) : m_map(std::move(map)) {}
    // A glyph the subset dropped answers -1, not 0, because 0 is a real answer: the new index of
    // glyph 0.
    int GetNewGlyphIndex(int glyph) const override
    {
        const auto found = m_map.find(glyph);
        return found == m_map.end() ? -1 : found->second;
    }
    // Counts the glyphs kept, not the index range: with indexes retained and only glyphs 0 and 40
    // kept it answers 2, though the highest index is 40.
    int GetGlyphCount() const override { return static_cast<int>(m_map.size()); }

private:
    ~CGlyphRemapping() override = default;
    std::unordered_map<int, int> m_map;
};

// The subset is made on the first call that needs it and kept for the next ones. A null m_result
// means it has yet to be made, so a setter that changes the input has to clear both m_result and
// m_subset.
class CTrueTypeSubsetter final : public Fonts::ITrueTypeSubsetter {
public:
    // Copies the program, so the font data need not outlive the subsetter.
    explicit CTrueTypeSubsetter(Fonts::IFontData& data) : m_program(data.GetBytes(), data.GetBytes() + data.GetSize())
    {
    }

    // Replaces the earlier glyphs and characters rather than adding to them, and drops the subset
    // made from them.
    void SetUsedGlyphs(const Tsl::CArray<std::uint16_t>& glyphs, const Tsl::CArray<char32_t>& characters) override
    {
        m_glyphs = glyphs;
        m_characters = characters;
        m_result = nullptr;
        m_subset.reset();
    }

    Tsl::CPtr<Fonts::IGlyphRemapping> GetResult() override
    {
        if (!m_result)
            MakeSubset();
        return m_result;
    }

    int Write(Fonts::IWriteObject& target) override
    {
        if (!m_result)
            MakeSubset();
        return WriteBlob(m_subset.get(), target);
    }

    void SetRetainGlyphIndexes(bool retain) override
    {
        m_retainGlyphIndexes = retain;
        m_result = nullptr;
        m_subset.reset();
    }

    int WriteTable(std::uint32_t tag, Fonts::IWriteObject& target) override
    {
        if (!m_result)
            MakeSubset();
        // A table the subset lacks comes back from HarfBuzz as an empty blob, not as null, so the
        // length is what tells it is missing.
        CFace face(hb_face_create(m_subset.get(), 0));
        CBlob table(hb_face_reference_table(face.get(), static_cast<hb_tag_t>(tag)));
        if (hb_blob_get_length(table.get()) == 0)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset table");
        return WriteBlob(table.get(), target);
    }

private:
    ~CTrueTypeSubsetter() override = default;

    // The target counts in int and HarfBuzz in unsigned, hence the limit before the cast. A target
    // that takes fewer bytes than given is a check error, so the answer equals the blob's length.
    static int WriteBlob(hb_blob_t* blob, Fonts::IWriteObject& target)
    {
        unsigned int length = 0;
        const char* bytes = hb_blob_get_data(blob, &length);
        if (length > 0x7FFFFFFFu)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset size");
        const int written = target.Write(reinterpret_cast<const unsigned char*>(bytes), static_cast<int>(length));
        if (written != static_cast<int>(length))
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset write");
        return written;
    }

    void MakeSubset()
    {
        if (m_program.empty() || m_program.size() > 0x7FFFFFFFu)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset program");
        // The blob borrows m_program without copying it, which holds because m_program is not
        // changed after construction.
        CBlob blob(hb_blob_create(reinterpret_cast<const char*>(m_program.data()),
                                  static_cast<unsigned int>(m_program.size()), HB_MEMORY_MODE_READONLY, nullptr,
                                  nullptr));
        CFace face(hb_face_create(blob.get(), 0));
        std::unique_ptr<hb_subset_input_t, CInputDeleter> input(hb_subset_input_create_or_fail());
        if (!input)
            Tsl::ThrowMemoryException();
        hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
        // Glyph 0, the one for missing characters, goes in even when the caller did not list it.
        hb_set_add(glyphs, 0);
        const unsigned int glyphCount = hb_face_get_glyph_count(face.get());
        // Glyph numbers the program does not have are skipped without an error; the remapping then
        // answers -1 for them.
        for (const std::uint16_t glyph : m_glyphs)
            if (glyph < glyphCount)
                hb_set_add(glyphs, glyph);
        hb_set_t* unicodes = hb_subset_input_unicode_set(input.get());
        // The characters' own glyphs are kept too, so the result can hold glyphs that are not in
        // m_glyphs.
        for (const char32_t character : m_characters)
            hb_set_add(unicodes, character);
        // Hinting is kept; names and layout tables a PDF reader does not read are dropped.
        hb_subset_input_set_flags(input.get(),
                                  m_retainGlyphIndexes ? HB_SUBSET_FLAGS_RETAIN_GIDS : HB_SUBSET_FLAGS_DEFAULT);
        // This is the input's own set, already filled with the tables hb-subset drops by default,
        // so the tags below extend that list.
        hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char* tag : {"GSUB", "GPOS", "GDEF", "JSTF", "DSIG", "kern", "morx", "BASE"})
            hb_set_add(dropped, hb_tag_from_string(tag, 4));
        // The plan is made apart from its execution because the old-to-new mapping is read from it
        // afterwards.
        std::unique_ptr<hb_subset_plan_t, CPlanDeleter> plan(hb_subset_plan_create_or_fail(face.get(), input.get()));
        if (!plan)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset plan");
        CFace subset(hb_subset_plan_execute_or_fail(plan.get()));
        if (!subset)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset");
        CBlob data(hb_face_reference_blob(subset.get()));
        if (hb_blob_get_length(data.get()) == 0)
            Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset");
        std::unordered_map<int, int> map;
        // The map belongs to the plan and is copied out below before the plan goes.
        const hb_map_t* oldToNew = hb_subset_plan_old_to_new_glyph_mapping(plan.get());
        // Without retained indexes, if glyphs 0, 5 and 9 are the ones kept, the map becomes 0 to
        // 0, 5 to 1 and 9 to 2.
        for (unsigned int glyph = 0; glyph < glyphCount; ++glyph) {
            const hb_codepoint_t value = hb_map_get(oldToNew, glyph);
            if (value != HB_MAP_VALUE_INVALID)
                map.emplace(static_cast<int>(glyph), static_cast<int>(value));
        }
        // Both are set only once everything above has succeeded, m_result last: after an error it
        // is still null and the next call tries again.
        m_subset = std::move(data);
        m_result = Tsl::CPtr<Fonts::IGlyphRemapping>(new CGlyphRemapping(std::move(map)));
    }

    std::vector<unsigned char> m_program;
    Tsl::CArray<std::uint16_t> m_glyphs;
    Tsl::CArray<char32_t> m_characters;
    bool m_retainGlyphIndexes = false;
    // The whole subset program, from which Write and WriteTable read; it belongs with m_result and
    // is replaced together with it.
    CBlob m_subset;
    Tsl::CPtr<Fonts::IGlyphRemapping> m_result;
};

} // namespace
} // namespace Typeloom

// C linkage keeps the exported symbol equal to ShapingSubsetterFactoryName, the text it is looked
// up by; the two have to change together.
extern "C" Fonts::ITrueTypeSubsetter* TypeloomShapingCreateTrueTypeSubsetter(Fonts::IFontData& data)
{
    return new Typeloom::CTrueTypeSubsetter(data);
}
