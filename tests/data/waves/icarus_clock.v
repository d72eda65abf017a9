`timescale 1ns/1ns
module tb;
  reg clk = 0;
  reg [7:0] count = 0;
  always #500 clk = ~clk;
  always @(posedge clk) count <= count + 1;
  initial begin
    $dumpfile("icarus_clock.vcd");
    $dumpvars(0, tb);
    #21000 $finish;
  end
endmodule
