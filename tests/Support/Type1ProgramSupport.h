// Small Type 1 programs made in the tests: the clear-text part, the private part with its
// charstrings (encrypted as a program holds them), and the PFB and three-part forms.
#pragma once

#include "Tsl/Array.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Type1Test {

inline std::string EexecCrypt(const std::string& plain, std::uint16_t key)
{
    std::string out(plain.size(), '\0');
    std::uint16_t r = key;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(static_cast<unsigned char>(plain[i]) ^ (r >> 8));
        out[i] = static_cast<char>(c);
        r = static_cast<std::uint16_t>((c + r) * 52845u + 22719u);
    }
    return out;
}

// A charstring number.
inline std::string Number(int v)
{
    if (v >= -107 && v <= 107)
        return std::string(1, static_cast<char>(v + 139));
    if (v >= 108 && v <= 1131)
        return {static_cast<char>((v - 108) / 256 + 247), static_cast<char>((v - 108) % 256)};
    return {static_cast<char>(-(v + 108) / 256 + 251), static_cast<char>(-(v + 108) % 256)};
}

// A charstring: the four random bytes, the operations, encrypted with the charstring key.
inline std::string Charstring(const std::string& operations)
{
    return EexecCrypt("abcd" + operations, 4330);
}

// hsbw and endchar.
inline std::string SimpleGlyph()
{
    return Charstring(Number(0) + Number(500) + "\x0d" + "\x0e");
}

// An accented glyph of the StandardEncoding codes of its base and accent.
inline std::string AccentedGlyph(int base, int accent)
{
    return Charstring(Number(0) + Number(0) + Number(0) + Number(base) + Number(accent) + "\x0c\x06");
}

struct CProgram {
    std::string clear;
    std::string privatePlain; // decrypted, its four random bytes first
    std::string trailer;

    std::string PrivateEncrypted() const { return EexecCrypt(privatePlain, 55665); }
};

// A program named `name` whose encoding is `encoding` (an array body or a name) and whose
// charstrings are the (name, bytes) pairs.
inline CProgram MakeProgram(const std::string& name, const std::string& encoding,
                            const std::vector<std::pair<std::string, std::string>>& charstrings,
                            const std::string& rd = "RD", const std::string& nd = "ND")
{
    CProgram program;
    program.clear = "%!PS-AdobeFont-1.0: " + name + "\n12 dict begin\n/FontName /" + name + " def\n/Encoding " +
                    encoding + " def\ncurrentdict end\ncurrentfile eexec\n";
    std::string secret = "wxyz\ndup /Private 8 dict dup begin\n/lenIV 4 def\nend\n2 index /CharStrings " +
                         std::to_string(charstrings.size()) + " dict dup begin\n";
    for (const auto& [glyph, bytes] : charstrings)
        secret += "/" + glyph + " " + std::to_string(bytes.size()) + " " + rd + " " + bytes + " " + nd + "\n";
    secret += "end\nend\nmark currentfile closefile\n";
    program.privatePlain = secret;
    // The trailer: 512 zeros in lines of 64, then cleartomark.
    for (int line = 0; line < 8; ++line)
        program.trailer += std::string(64, '0') + "\n";
    program.trailer += "cleartomark\n";
    return program;
}

// The program with the font-wide entries that a reader of the whole program
// (FreeType) asks for; without /Encoding when `encoding` is false.
inline CProgram Openable(CProgram program, bool encoding = true)
{
    const std::string begin = "12 dict begin\n";
    program.clear.insert(program.clear.find(begin) + begin.size(),
                         "/FontType 1 def\n/PaintType 0 def\n/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n"
                         "/FontBBox {0 -200 1000 800} readonly def\n");
    if (!encoding) {
        const std::size_t from = program.clear.find("/Encoding ");
        program.clear.erase(from, program.clear.find(" def\n", from) + 5 - from);
    }
    return program;
}

// The clear text and the private part as a /FontFile stream holds them.
inline std::string FontFileData(const CProgram& program)
{
    return program.clear + program.PrivateEncrypted();
}

// An explicit encoding of (code, glyph) entries.
inline std::string ArrayEncoding(const std::vector<std::pair<int, std::string>>& entries)
{
    std::string text = "256 array\n0 1 255 {1 index exch /.notdef put} for\n";
    for (const auto& [code, glyph] : entries)
        text += "dup " + std::to_string(code) + " /" + glyph + " put\n";
    return text + "readonly";
}

inline void AppendSegment(std::string& pfb, int type, const std::string& data)
{
    pfb += static_cast<char>(0x80);
    pfb += static_cast<char>(type);
    const std::uint32_t n = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        pfb += static_cast<char>((n >> (8 * i)) & 0xFF);
    pfb += data;
}

inline std::string Pfb(const CProgram& program)
{
    std::string pfb;
    AppendSegment(pfb, 1, program.clear);
    AppendSegment(pfb, 2, program.PrivateEncrypted());
    AppendSegment(pfb, 1, program.trailer);
    pfb += "\x80\x03";
    return pfb;
}

inline Tsl::CArray<unsigned char> Bytes(const std::string& text)
{
    Tsl::CArray<unsigned char> bytes;
    bytes.Append(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return bytes;
}

} // namespace Type1Test
