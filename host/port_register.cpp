// The field names of whole port, latch and direction registers: by the
// register's name alone, one letter or none after its prefix.
#include "host/port_register.h"

namespace pulsebook {

bool PortRegisterField(std::string_view s, std::string& field) {
    const size_t n = s.size();
    if (n == 5 && s.starts_with("PORT"))
        field = "PORT" + std::string(1, s[4]) + ".R" + s[4];
    else if (n == 5 && s.starts_with("TRIS"))
        field = "TRIS" + std::string(1, s[4]) + ".TRIS" + s[4];
    else if (n == 4 && s.starts_with("LAT"))
        field = "LAT" + std::string(1, s[3]) + ".LAT" + s[3];
    else if (s == "GPIO")
        field = "GPIO.GP";
    else if (s == "TRIS")
        field = "TRIS.TRISIO";
    else if (s == "TRISIO")
        field = "TRISIO.TRISIO";
    else
        return false;
    return true;
}

}  // namespace pulsebook
