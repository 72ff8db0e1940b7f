// The yardstick of one zentravi-gen run: a bare C++ process that prints
// three lines, as a model listing of three lines would be printed.
#include <iostream>

int main() {
  std::cout << "*SRC=D1N4005;D1N4005;Diode;Si; 600V 1A 3us \n"
            << ".MODEL D1N4005 D (IS=1.42N RS=42M N=1.7 BV=600 IBV=10U\n"
            << "+ CJO=42.4P VJ=0.75 M=0.333 TT=4.32U)\n";
  return 0;
}
