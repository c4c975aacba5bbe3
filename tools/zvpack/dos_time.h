// MS-DOS date and time words, as cabinet file entries store them.
#pragma once
#include <cstdint>
#include <ctime>

namespace zvpack {

constexpr std::uint16_t DosDate(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t DosTime(int hour, int minute, int second) {
    return static_cast<std::uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}
// Host time <-> DOS date and time, both in the host's local time. Times before 1980 become
// 1980-01-01 00:00:00, times after 2107 become 2107-12-31 23:59:58; odd seconds round down.
void ToDosDateTime(std::time_t t, std::uint16_t& date, std::uint16_t& time);
std::time_t FromDosDateTime(std::uint16_t date, std::uint16_t time);

} // namespace zvpack
