// Stops for good: interrupts off, then sleep. No interrupt can wake it.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

int main(void) {
    DDRB = _BV(PB0);
    PORTB = _BV(PB0);
    cli();
    set_sleep_mode(SLEEP_MODE_PWR_DOWN);
    sleep_enable();
    sleep_cpu();
    for (;;) {
    }
}
