// FreeType, loaded when a font program is first opened: a host whose pages use
// only the standard fonts, answered from their table, never maps it (nor the
// PNG, Brotli and bzip2 libraries under it).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_FONT_FORMATS_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_TYPE1_TABLES_H

namespace Typeloom {

// The FreeType functions the fonts call, by their names in FreeType's API.
#define TYPELOOM_FREETYPE_FUNCTIONS(X)                                                                                 \
    X(FT_Attach_Stream)                                                                                                \
    X(FT_Done_Face)                                                                                                    \
    X(FT_Done_FreeType)                                                                                                \
    X(FT_Get_CID_From_Glyph_Index)                                                                                     \
    X(FT_Get_CID_Is_Internally_CID_Keyed)                                                                              \
    X(FT_Get_CID_Registry_Ordering_Supplement)                                                                         \
    X(FT_Get_Char_Index)                                                                                               \
    X(FT_Get_FSType_Flags)                                                                                             \
    X(FT_Get_First_Char)                                                                                               \
    X(FT_Get_Font_Format)                                                                                              \
    X(FT_Get_Glyph_Name)                                                                                               \
    X(FT_Get_Name_Index)                                                                                               \
    X(FT_Get_Next_Char)                                                                                                \
    X(FT_Get_PS_Font_Info)                                                                                             \
    X(FT_Get_PS_Font_Private)                                                                                          \
    X(FT_Get_Postscript_Name)                                                                                          \
    X(FT_Get_Sfnt_Name)                                                                                                \
    X(FT_Get_Sfnt_Name_Count)                                                                                          \
    X(FT_Get_Sfnt_Table)                                                                                               \
    X(FT_Init_FreeType)                                                                                                \
    X(FT_Load_Glyph)                                                                                                   \
    X(FT_New_Memory_Face)                                                                                              \
    X(FT_Select_Charmap)                                                                                               \
    X(FT_Set_Charmap)

struct CFreeType {
#define TYPELOOM_FREETYPE_MEMBER(name) decltype(&::name) name;
    TYPELOOM_FREETYPE_FUNCTIONS(TYPELOOM_FREETYPE_MEMBER)
#undef TYPELOOM_FREETYPE_MEMBER
};

// The functions, the library loaded on the first call, on whichever thread;
// null when it cannot be loaded or lacks one of them.
const CFreeType* FreeType();

} // namespace Typeloom
