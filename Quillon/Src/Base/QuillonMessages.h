// Error and message identifiers of the library.
#pragma once

#include "Tsl/Exception.h"

namespace Quillon {

// Damage in a file or in data taken from one.
extern const Tsl::CError ERR_QUILLON_INVALID_FILE;
// No password opened an encrypted file.
extern const Tsl::CError ERR_QUILLON_PASSWORD_NOT_FOUND;
// An encrypted file whose security handler or crypt filters are not supported.
extern const Tsl::CError ERR_QUILLON_UNKNOWN_ENCRYPTOR;
// Data in a form the library does not decode (a filter such as DCTDecode).
extern const Tsl::CError ERR_QUILLON_FEATURE_NOT_IMPLEMENTED;
// A /Filter entry that is not a filter name.
extern const Tsl::CError ERR_QUILLON_INVALID_FILTER_NAME;
// Stream data that its filters cannot decode as it stands.
extern const Tsl::CError ERR_QUILLON_BAD_STREAM;

extern const Tsl::CMessage MSG_QUILLON_GENERAL_ERROR;
// What a reader found damaged.
extern const Tsl::CMessage MSG_QUILLON_XREF_NOT_FOUND;
extern const Tsl::CMessage MSG_QUILLON_PAGES_ROOT_NOT_FOUND;
extern const Tsl::CMessage MSG_QUILLON_EOF_NOT_FOUND;
extern const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF;
extern const Tsl::CMessage MSG_QUILLON_CORRUPTED_XREF_TRAILER;
extern const Tsl::CMessage MSG_QUILLON_DUPLICATE_ROOT;
// A catalog's Version that names no version of PDF: the header's version serves.
extern const Tsl::CMessage MSG_QUILLON_UNKNOWN_VERSION;
// What a writer cannot lay out (ERR_QUILLON_FEATURE_NOT_IMPLEMENTED): an
// object number whose table's Size would not fit in 32 bits.
extern const Tsl::CMessage MSG_QUILLON_WRITER_LIMIT;
// A content stream that does not decode, or whose operators are damaged.
extern const Tsl::CMessage MSG_QUILLON_DAMAGED_CONTENT_STREAM;
// An inline image whose dictionary does not read, dropped from its content.
extern const Tsl::CMessage MSG_QUILLON_DAMAGED_INLINE_IMAGE;
// An object that cannot be read stands for the null object.
extern const Tsl::CMessage MSG_QUILLON_NULL_OBJECT;
// Stream data that ends inside a row of its predictor.
extern const Tsl::CMessage MSG_QUILLON_SHORT_PREDICTOR_ROW;
// A token the syntax does not allow, read as an undefined value.
extern const Tsl::CMessage MSG_QUILLON_MALFORMED_TOKEN;
// A name whose bytes include a zero byte (#00).
extern const Tsl::CMessage MSG_QUILLON_NAME_WITH_ZERO_BYTE;
// Stream data damaged part of the way: what decoded before the damage is kept.
extern const Tsl::CMessage MSG_QUILLON_DAMAGED_STREAM;
// Stream data that cannot be read or decoded (damage, a filter the library
// does not decode): it is not used.
extern const Tsl::CMessage MSG_QUILLON_UNREADABLE_STREAM;
// An object stream whose data does not decode: the objects in it are not read.
extern const Tsl::CMessage MSG_QUILLON_DAMAGED_OBJECT_STREAM;
// A cross-reference entry whose offset holds the header of another object:
// the objects are taken where a scan of the file finds their headers.
extern const Tsl::CMessage MSG_QUILLON_MISPLACED_OBJECT;
// A kid of the page tree that is neither a page nor a node (a reference to
// an object the file does not hold, say): a blank page takes its place.
extern const Tsl::CMessage MSG_QUILLON_BLANK_PAGE_FOR_KID;
// A page object that the page tree lists more than once: each listing after
// the first is given a page object of its own, drawing what the first draws.
extern const Tsl::CMessage MSG_QUILLON_PAGE_LISTED_AGAIN;
// A catalog whose Pages names a page: a page-tree root is made over it.
extern const Tsl::CMessage MSG_QUILLON_PAGE_AS_PAGES_ROOT;
// Text shown with a font name the resources do not give a usable font for:
// the interpreted content holds nothing for the text.
extern const Tsl::CMessage MSG_QUILLON_TEXT_WITHOUT_FONT;

// Raises ERR_QUILLON_INVALID_FILE with the text of MSG_QUILLON_GENERAL_ERROR.
[[noreturn]] void GenerateInvalidFileError();
// Raises ERR_QUILLON_INVALID_FILE with the text of the message.
[[noreturn]] void GenerateInvalidFileError(const Tsl::CMessage& message);
// Raises ERR_QUILLON_INVALID_FILE with the text of MSG_QUILLON_GENERAL_ERROR
// when the condition is false.
void CheckFileIsValidWithMessage(bool condition);

class IPdfWarningCallback;
// Recoverable damage named by the message: the callback (null for none)
// hears of it, and a non-zero answer raises the error without parameters.
void ReportWarning(IPdfWarningCallback* callback, const Tsl::CMessage& message,
                   const Tsl::CError& error = ERR_QUILLON_INVALID_FILE);

} // namespace Quillon
