// An alarm output follows an analog input: PB0 goes high while the reading
// of ADC0 is above THRESHOLD, low otherwise. The ADC converts against AVCC
// with its clock at F_CPU / 128; each reading is one single conversion, and
// the function that reads it (read_adc) is where a stimulus can hand in a
// sample.
#include <avr/io.h>
#include <stdint.h>

#define THRESHOLD 512

__attribute__((noinline)) uint16_t read_adc(void) {
    ADCSRA |= _BV(ADSC);
    while (ADCSRA & _BV(ADSC)) {
    }
    return ADC;
}

int main(void) {
    DDRB |= _BV(PB0);
    ADMUX = _BV(REFS0);  // AVCC reference, channel 0, right-adjusted
    ADCSRA = _BV(ADEN) | _BV(ADPS2) | _BV(ADPS1) | _BV(ADPS0);
    for (;;) {
        if (read_adc() > THRESHOLD)
            PORTB |= _BV(PB0);
        else
            PORTB &= ~_BV(PB0);
    }
}
