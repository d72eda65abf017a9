// A counter variable that a trace can follow: `count` goes up by one every
// TICK_US microseconds, and each new value is also written to GPIOR0, an I/O
// register whose writes the simulator sees (a variable in RAM it does not).
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

#define TICK_US 100

volatile uint16_t count;

int main(void) {
    for (;;) {
        _delay_us(TICK_US);
        ++count;
        GPIOR0 = (uint8_t)count;
    }
}
