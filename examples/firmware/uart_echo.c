// A command line on UART0 at 250000 baud (8N1): every line received, ended by
// a carriage return, is sent back followed by "\r\n". A line longer than
// LINE_MAX bytes is cut there. The receiver works by interrupt, so the main
// loop sleeps until a whole line is in.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

#define BAUD 250000UL
#define UBRR_VALUE ((F_CPU / (16UL * BAUD)) - 1)
#define LINE_MAX 32

static volatile char line[LINE_MAX];
static volatile uint8_t length;
static volatile uint8_t ready;  // a whole line is in `line`

ISR(USART_RX_vect) {
    const char c = UDR0;
    if (ready) return;  // the line before is still being sent
    if (c == '\r') {
        ready = 1;
    } else if (length < LINE_MAX) {
        line[length++] = c;
    }
}

static void send(char c) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = c;
}

int main(void) {
    UBRR0H = (uint8_t)(UBRR_VALUE >> 8);
    UBRR0L = (uint8_t)UBRR_VALUE;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    for (;;) {
        while (!ready) sleep_mode();
        for (uint8_t i = 0; i < length; ++i) send(line[i]);
        send('\r');
        send('\n');
        length = 0;
        ready = 0;
    }
}
