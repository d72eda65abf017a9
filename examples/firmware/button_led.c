// A push button on one pin lights an LED on another, once the button has
// read the same for DEBOUNCE_SAMPLES samples in a row, SAMPLE_US apart: a
// bounce or a glitch shorter than that never reaches the LED.
//
// The button drives its pin high while pressed (an external pull-down holds
// it low otherwise).
#include <avr/io.h>
#include <stdint.h>
#include <util/delay.h>

#define SAMPLE_US 200
#define DEBOUNCE_SAMPLES 5

#if defined(__AVR_ATtiny85__)
// ATtiny85: button on PB3, LED on PB4.
#define BUTTON_PIN PINB
#define BUTTON_BIT PB3
#define LED_DDR DDRB
#define LED_PORT PORTB
#define LED_BIT PB4
#else
// ATmega328P: button on PD2, LED on PB5 (the LED of most boards).
#define BUTTON_PIN PIND
#define BUTTON_BIT PD2
#define LED_DDR DDRB
#define LED_PORT PORTB
#define LED_BIT PB5
#endif

int main(void) {
    LED_DDR |= _BV(LED_BIT);
    uint8_t stable = 0;  // the debounced state
    uint8_t count = 0;   // samples in a row that differed from it
    for (;;) {
        const uint8_t now = (BUTTON_PIN & _BV(BUTTON_BIT)) ? 1 : 0;
        if (now == stable) {
            count = 0;
        } else if (++count >= DEBOUNCE_SAMPLES) {
            stable = now;
            count = 0;
            if (stable)
                LED_PORT |= _BV(LED_BIT);
            else
                LED_PORT &= ~_BV(LED_BIT);
        }
        _delay_us(SAMPLE_US);
    }
}
