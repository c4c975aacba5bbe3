/*
 * Converts host times to and from the DOS date and time words of file entries, both in local time,
 * clamping years the date word cannot hold.
 */
#include "dos_time.h"

namespace zvpack {

void ToDosDateTime(std::time_t t, std::uint16_t& date, std::uint16_t& time) {
    std::tm tm{};
    localtime_r(&t, &tm);
    const int year = tm.tm_year + 1900;
    // The year field counts from 1980 in 7 bits, so only 1980 to 2107 fit.
    if (year < 1980) {
        date = DosDate(1980, 1, 1);
        time = 0;
    } else if (year > 2107) {
        date = DosDate(2107, 12, 31);
        time = DosTime(23, 59, 58);
    } else {
        date = DosDate(year, tm.tm_mon + 1, tm.tm_mday);
        time = DosTime(tm.tm_hour, tm.tm_min, tm.tm_sec);
    }
}

std::time_t FromDosDateTime(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    // The year field counts from 1980 and tm_year from 1900: a field of 44 gives 124, that is
    // 2024.
    tm.tm_year = 80 + (date >> 9);
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    // -1 lets mktime work out daylight saving itself.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

} // namespace zvpack
