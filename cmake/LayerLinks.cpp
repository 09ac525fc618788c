// The program that links one layer whole against only the layers it uses: it
// links when the layer calls nothing outside them. Never run.
int main()
{
    return 0;
}
