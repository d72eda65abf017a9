`timescale 1ns/1ns
module top;
  reg clk = 0;
  always #250 clk = ~clk;
  initial begin
    $dumpfile("verilator_clock.vcd");
    $dumpvars(0, top);
    #10000 $finish;
  end
endmodule
