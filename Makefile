# The two commands of the project (see README.md).
.PHONY: test setup demo
test:
	bash scripts/test.sh
setup:
	bash scripts/setup.sh
demo:
	@echo "The demo installer arrives with the packer; 'make test' runs what exists today." && false
