"""What the Python tests and the benchmark share: X servers of their own,
the processes below a program, waiting for a condition, and a network of
their own for a test that listens on the application's fixed port."""
