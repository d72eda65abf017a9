// An LED on PB5 toggles every millisecond, from Timer1's compare-match
// interrupt: CTC mode, F_CPU / 64 = 250 kHz, OCR1A = 249, so a match every
// 250 timer ticks = 16000 CPU cycles at 16 MHz. The main loop only sleeps.
// The toggle is a function of its own, so a PC condition can name it.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>

__attribute__((noinline)) void toggle_led(void) { PINB = _BV(PB5); }  // writing PINx toggles the pin

ISR(TIMER1_COMPA_vect) { toggle_led(); }

int main(void) {
    DDRB |= _BV(PB5);
    OCR1A = 249;
    TCCR1B = _BV(WGM12) | _BV(CS11) | _BV(CS10);
    TIMSK1 = _BV(OCIE1A);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    for (;;) sleep_mode();
}
