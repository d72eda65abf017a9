library ieee;
use ieee.std_logic_1164.all;
entity tb is end entity;
architecture sim of tb is
  signal RB0 : std_logic;
  signal PORTC : std_logic_vector(7 downto 0);
begin
  process begin
    wait for 1 us;  RB0 <= 'X'; PORTC <= "UXZWLH-0";
    wait for 1 us;  RB0 <= '1'; PORTC <= "HHHHLLLL";
    wait for 1 us;  RB0 <= 'Z'; PORTC <= "0000ZZZZ";
    wait for 1 us;  RB0 <= 'L'; PORTC <= "10100101";
    wait for 1 us;  RB0 <= 'H';
    wait for 1 us;  RB0 <= 'W';
    wait for 1 us;  RB0 <= '-';
    wait for 1 us;  RB0 <= '0';
    wait for 1 us;
    wait;
  end process;
end architecture;
