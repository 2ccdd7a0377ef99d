/* Gives the race's lap count; the shown definition returns three. */
int Laps();
