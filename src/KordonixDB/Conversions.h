#pragma once

#include "KordonixDB/Records.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

// Pure conversions of cell text into the canonical forms the database and the service
// take: dates by layout index, phone numbers, integer text and card code notations.
// None reports an error: failure is the empty text, 0, -1 or false as each says.
namespace KordonixDB {

// Integer text: leading blanks, optional sign, "$"/"x"/"X"/"0x"/"0X" for hexadecimal,
// at least one digit, nothing after; signed 64-bit (hexadecimal wraps at 16 digits).
std::optional<std::int64_t> ParseIntegerText(const QString& text);

// Trim as the platform of the stored data does: every character up to U+0020 at both ends.
QString TrimText(const QString& text);

// Date layouts "0" dd.mm.yyyy, "1" dd-mm-yyyy, "2" yyyy.mm.dd, "3" yyyy-mm-dd.
bool TryParseDateByFormat(const QString& text, const QString& format, QDate& date);
QString NormalizeDate(const QString& text, const QString& format); // yyyy-mm-dd or empty

QString NormalizePhone(const QString& text); // "+" and 11 digits, or empty
TPhoneNumber SplitPhone(const QString& text);

QString NormalizeDecimalText(const QString& text);
std::int64_t TextToInt64OrMinusOne(const QString& text);
std::int64_t HexTextToInt64(const QString& text);
QString IntToBinText(int width, std::int64_t value);
std::int64_t BinTextToInt64(const QString& text);
QString ReverseHexBytes(const QString& text);
QString ReverseText(const QString& text);
bool OddParity12(std::uint32_t value);

// Lookup in the fixed table of format "3": "00".."15" to the bit-reversed hex digit.
std::optional<QChar> ReversedNibbleDigit(const QString& name);

// Card code in notation `format` ("0".."14") to the decimal key number; see the rules.
QString ConvertKeyCode(const QString& code, const QString& format, const QString& site = {});

} // namespace KordonixDB
