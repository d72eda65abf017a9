// Jumps far past the end of the ATmega328P's 32 KiB of flash.
int main(void) {
    __asm__ volatile("jmp 0x1FFF0");
    for (;;) {
    }
}
