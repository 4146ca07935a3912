# The two commands of the project (see README.md).
.PHONY: test setup demo
test:
	bash scripts/test.sh
setup:
	bash scripts/setup.sh
demo:
	bash scripts/demo.sh
