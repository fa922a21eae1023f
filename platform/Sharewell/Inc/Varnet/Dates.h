// PDF dates: "D:YYYYMMDDHHmmSSOHH'mm'".
#pragma once

#include "Tsl/String.h"
#include "Tsl/Time.h"

namespace Varnet {

// The instant a PDF date names, in UTC. The prefix "D:" may be missing, every
// field after the year may be left out from the right (month and day then
// count as 01, the rest as 00), O is 'Z', '+' or '-', the apostrophes around
// the offset minutes are optional, and spaces or zero bytes may surround the
// date. A date without offset is taken as UTC; the offset after 'Z' is read
// but not applied. Text that is no date gives Tsl::ZeroTime: a field out of
// range (month 13, 30 February, hour 24, minute 60, offset hour 24), a field
// cut short, or anything else after the date.
Tsl::CTime ConvertTimeStringToTime(const Tsl::CUnicodeString& text);
Tsl::CTime ConvertTimeStringToTime(const Tsl::CString& text);

// The PDF date of a time as the document information dictionary stores it, to
// the second: "D:YYYYMMDDHHmmSS" in local time followed by the offset of the
// process's local time zone at that instant, as +HH'mm' or -HH'mm', or "Z"
// when the local time is UTC.
Tsl::CUnicodeString ConvertTimeToDocInfoFormat(const Tsl::CTime& time);
// The same with the given offset from UTC, in minutes east, instead of the
// local zone's (-1439..1439; other values are an internal error). Empty when
// the shifted time lies outside the years 1 to 9999.
Tsl::CUnicodeString ConvertTimeToDocInfoFormat(const Tsl::CTime& time, int offsetMinutes);

} // namespace Varnet
