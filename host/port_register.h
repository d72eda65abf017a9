#pragma once
// How the host names the field of a whole port, latch or direction register:
// a value written to such a register goes to that field as its bits, so the
// stimulus generators and the device-file reader share this one rule.
#include <string>
#include <string_view>

namespace pulsebook {

// The field of a whole port, latch or direction register (PORTB -> PORTB.RB,
// TRISA -> TRISA.TRISA, LATC -> LATC.LATC, GPIO -> GPIO.GP, TRIS ->
// TRIS.TRISIO, TRISIO -> TRISIO.TRISIO; case-sensitive). False, with `field`
// untouched, for any other name.
bool PortRegisterField(std::string_view name, std::string& field);

}  // namespace pulsebook
