// A made-up source with one mark left.
int Laps()
{
    // STAND-IN for the options' lap count.
    return 3;
}
