// A command line on UART0 at 250000 baud (8N1): every line received, ended by
// a carriage return, is sent back followed by "\r\n". A line longer than
// LINE_MAX bytes is cut there. The receiver works by interrupt into a ring of
// RING bytes, so bytes that come in while a line is sent back are kept; the
// main loop sleeps while nothing is in.
#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>

#define BAUD 250000UL
#define UBRR_VALUE ((F_CPU / (16UL * BAUD)) - 1)
#define LINE_MAX 32
#define RING 64

static volatile uint8_t ring[RING];
static volatile uint8_t head, tail;  // written by the interrupt, read by main

ISR(USART_RX_vect) {
    const uint8_t c = UDR0;
    const uint8_t next = (uint8_t)((head + 1) % RING);
    if (next != tail) {  // a full ring drops the byte
        ring[head] = c;
        head = next;
    }
}

static void send(char c) {
    while (!(UCSR0A & _BV(UDRE0))) {
    }
    UDR0 = c;
}

static uint8_t receive(void) {
    cli();
    while (head == tail) {
        sleep_enable();
        sei();  // the instruction after sei runs before any interrupt: no wake-up is lost
        sleep_cpu();
        sleep_disable();
        cli();
    }
    const uint8_t c = ring[tail];
    tail = (uint8_t)((tail + 1) % RING);
    sei();
    return c;
}

int main(void) {
    UBRR0H = (uint8_t)(UBRR_VALUE >> 8);
    UBRR0L = (uint8_t)UBRR_VALUE;
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(RXEN0) | _BV(TXEN0) | _BV(RXCIE0);
    set_sleep_mode(SLEEP_MODE_IDLE);
    sei();
    char line[LINE_MAX];
    uint8_t length = 0;
    for (;;) {
        const uint8_t c = receive();
        if (c == '\r') {
            for (uint8_t i = 0; i < length; ++i) send(line[i]);
            send('\r');
            send('\n');
            length = 0;
        } else if (length < LINE_MAX) {
            line[length++] = (char)c;
        }
    }
}
